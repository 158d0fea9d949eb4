#pragma once

// Reads a shell command line byte by byte as bash reads it, without expanding or running
// anything: words with their quoting, control and redirection operators, comments,
// here-documents, and the commands that command substitution, backticks and process
// substitution would run. The classifier, its redirection scan and the policy's test for a
// simple command all read these tokens, so none of them can be out of step with another.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::shell {

struct Script;

// A list that takes the room of one pointer, and no more while it is empty, which it nearly
// always is: a line of a million words holds a million tokens, each with a few of these.
// Read it as the vector it holds.
template <typename T> class CompactList {
public:
    CompactList() = default;
    CompactList(const CompactList &other)
        : items_(other.items_ ? std::make_unique<std::vector<T>>(*other.items_) : nullptr) {}
    CompactList(CompactList &&) noexcept = default;
    CompactList &operator=(const CompactList &other) {
        if (this != &other) {
            items_ = other.items_ ? std::make_unique<std::vector<T>>(*other.items_) : nullptr;
        }
        return *this;
    }
    CompactList &operator=(CompactList &&) noexcept = default;
    ~CompactList() = default;

    operator const std::vector<T> &() const { return items(); }
    const std::vector<T> &items() const { return items_ ? *items_ : none(); }
    // The vector itself, made when first asked for.
    std::vector<T> &grown() {
        if (!items_) {
            items_ = std::make_unique<std::vector<T>>();
        }
        return *items_;
    }

    bool empty() const { return !items_ || items_->empty(); }
    std::size_t size() const { return items_ ? items_->size() : 0; }
    auto begin() const { return items().begin(); }
    auto end() const { return items().end(); }
    auto begin() { return items_ ? items_->begin() : typename std::vector<T>::iterator(); }
    auto end() { return items_ ? items_->end() : typename std::vector<T>::iterator(); }
    const T &operator[](std::size_t i) const { return (*items_)[i]; }
    T &operator[](std::size_t i) { return (*items_)[i]; }
    const T &front() const { return items_->front(); }
    const T &back() const { return items_->back(); }
    T &back() { return items_->back(); }
    void push_back(T item) { grown().push_back(std::move(item)); }
    template <typename... Args> T &emplace_back(Args &&...args) {
        return grown().emplace_back(std::forward<Args>(args)...);
    }
    void clear() { items_.reset(); }
    bool operator==(const CompactList &other) const { return items() == other.items(); }

private:
    static const std::vector<T> &none() {
        static const std::vector<T> empty;
        return empty;
    }
    std::unique_ptr<std::vector<T>> items_;
};

// A text that takes the room of one pointer: up to seven bytes in place, a longer one in a
// block of its own that holds its length and its bytes. A line of a million words holds two
// of these for each word, nearly all of them short.
class CompactText {
public:
    CompactText() { setInPlace(0); }
    CompactText(std::string_view text) { assign(text); }
    CompactText(const CompactText &other) : CompactText(other.view()) {}
    CompactText(CompactText &&other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.setInPlace(0);
    }
    CompactText &operator=(const CompactText &other) {
        if (this != &other) {
            *this = other.view();
        }
        return *this;
    }
    CompactText &operator=(CompactText &&other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.setInPlace(0);
        }
        return *this;
    }
    CompactText &operator=(std::string_view text) {
        // The text may lie in this one's own block.
        CompactText copy(text);
        return *this = std::move(copy);
    }
    ~CompactText() { release(); }

    std::string_view view() const {
        if (inPlace()) {
            return {reinterpret_cast<const char *>(bytes_ + textAt),
                    static_cast<std::size_t>(bytes_[tagAt] >> 1U)};
        }
        const Block *block = this->block();
        return {block->bytes(), block->size};
    }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    const char *data() const { return view().data(); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return inPlace() && bytes_[tagAt] >> 1U == 0; }
    const char *begin() const { return data(); }
    const char *end() const { return data() + size(); }
    char operator[](std::size_t i) const { return view()[i]; }
    char front() const { return view().front(); }
    char back() const { return view().back(); }
    // Read as the view it holds.
    template <typename T> std::size_t find(const T &what, std::size_t from = 0) const {
        return view().find(what, from);
    }
    template <typename T> std::size_t find_first_of(const T &what, std::size_t from = 0) const {
        return view().find_first_of(what, from);
    }
    template <typename T> bool starts_with(const T &what) const { return view().starts_with(what); }
    template <typename T> bool ends_with(const T &what) const { return view().ends_with(what); }
    std::string_view substr(std::size_t from, std::size_t count = std::string_view::npos) const {
        return view().substr(from, count);
    }

    friend bool operator==(const CompactText &a, const CompactText &b) {
        return a.view() == b.view();
    }
    friend bool operator==(const CompactText &a, std::string_view b) { return a.view() == b; }

private:
    // The length, then the bytes.
    struct Block {
        std::size_t size;
        const char *bytes() const { return reinterpret_cast<const char *>(this + 1); }
        char *bytes() { return reinterpret_cast<char *>(this + 1); }
    };
    static constexpr std::size_t capacity = 7;
    // The byte whose lowest bit is the lowest bit of the block's address, which is even: set,
    // it tells the text in place, its length in the bits above.
    static constexpr std::size_t tagAt = std::endian::native == std::endian::little ? 0 : 7;
    static constexpr std::size_t textAt = tagAt == 0 ? 1 : 0;

    bool inPlace() const { return (bytes_[tagAt] & 1U) != 0; }
    void setInPlace(std::size_t size) {
        std::memset(bytes_, 0, sizeof bytes_);
        bytes_[tagAt] = static_cast<unsigned char>(size << 1U | 1U);
    }
    const Block *block() const {
        std::uint64_t address = 0;
        std::memcpy(&address, bytes_, sizeof address);
        return reinterpret_cast<const Block *>(static_cast<std::uintptr_t>(address));
    }
    void assign(std::string_view text) {
        if (text.size() <= capacity) {
            setInPlace(text.size());
            if (!text.empty()) {
                std::memcpy(bytes_ + textAt, text.data(), text.size());
            }
            return;
        }
        auto *block = static_cast<Block *>(::operator new(sizeof(Block) + text.size()));
        block->size = text.size();
        std::memcpy(block->bytes(), text.data(), text.size());
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block));
        std::memcpy(bytes_, &address, sizeof address);
    }
    void release() {
        if (!inPlace()) {
            ::operator delete(const_cast<Block *>(block()));
        }
    }

    static_assert(sizeof(void *) <= sizeof(std::uint64_t));
    static_assert(alignof(std::max_align_t) % 2 == 0);
    alignas(std::uint64_t) unsigned char bytes_[8];
};

// One word before expansion.
struct Word {
    CompactText raw;   // the bytes as written, less the line continuations bash drops
    CompactText value; // quotes removed and escapes resolved; expansions kept as written
    // The commands its substitutions run, in order; a prompt expansion ("${x@P}") runs one
    // that only the running shell knows, written as a word that expands.
    CompactList<Script> runs;
    bool quoted = false;  // some part of it was quoted or escaped
    bool expands = false; // it holds an expansion whose value only the running shell knows
};

enum class TokenKind : std::uint8_t {
    word,
    control,  // ";", ";;", ";&", ";;&", "|", "|&", "||", "&", "&&" or a line end "\n"
    redirect, // "<", ">", ">>", ">|", "<>", "<&", ">&", "&>", "&>>", "<<", "<<-", "<<<"
    paren,    // "(" or ")": a subshell, a group or a pattern of `case`; "((": an arithmetic
              // command, its word holding what it runs
};

// An operator as written, kept as its place in the list of operators the shell reads.
class OperatorText {
public:
    OperatorText() = default;
    // `text` is one of the operators above, or empty.
    OperatorText(std::string_view text) {
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            if (texts[i] == text) {
                index_ = static_cast<std::uint8_t>(i);
                return;
            }
        }
    }
    operator std::string_view() const { return texts[index_]; }
    std::size_t size() const { return texts[index_].size(); }
    bool empty() const { return index_ == 0; }
    char operator[](std::size_t i) const { return texts[index_][i]; }
    friend bool operator==(OperatorText a, OperatorText b) { return a.index_ == b.index_; }
    friend bool operator==(OperatorText a, std::string_view b) { return texts[a.index_] == b; }

private:
    static constexpr std::string_view texts[] = {
        "",   ";",  ";;", ";&", ";;&", "|",  "|&",  "||", "&",   "&&",  "\n", "<", ">",
        ">>", ">|", "<>", "<&", ">&",  "&>", "&>>", "<<", "<<-", "<<<", "(",  ")", "((",
    };
    std::uint8_t index_ = 0;
};

// What only a line end or a redirection holds, kept out of the token while empty.
struct TokenExtras {
    // On a line end: the commands that the expansion of the here-document bodies read after
    // it runs (bodies whose delimiter is quoted run nothing).
    CompactList<Script> bodyRuns;
    // On a line end: the here-document bodies read after it, in the order of their
    // redirections, as written (a body whose delimiter is unquoted is expanded when its command
    // runs).
    CompactList<std::string> bodies;
    CompactText fd; // a redirection's descriptor number or {name}, when written before it
};

struct Token {
    Token() = default;
    Token(const Token &other);
    Token(Token &&) noexcept = default;
    Token &operator=(const Token &other);
    Token &operator=(Token &&) noexcept = default;
    ~Token() = default;

    const CompactList<Script> &bodyRuns() const {
        return extras_ ? extras_->bodyRuns : none().bodyRuns;
    }
    const CompactList<std::string> &bodies() const {
        return extras_ ? extras_->bodies : none().bodies;
    }
    const CompactText &fd() const { return extras_ ? extras_->fd : none().fd; }
    // The extras themselves, made when first asked for.
    TokenExtras &extras();

    Word word; // a word; for a redirection its target, for "<<" its delimiter
    // Byte range in the text the script was read from; a text too long for these offsets is
    // not read.
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    OperatorText op; // the operator as written, for every kind but word
    TokenKind kind = TokenKind::word;

private:
    static const TokenExtras &none();
    std::unique_ptr<TokenExtras> extras_;
};

// A line of a million words holds a million tokens: at this size their list stays under the
// size from which the C library maps a fresh block for each one it is asked for (32 MiB),
// rather than reusing what the last reading freed.
static_assert(sizeof(Token) <= 56);

struct Script {
    std::vector<Token> tokens;
};

// Defined once a script is whole, as the extras hold scripts.
inline Token::Token(const Token &other)
    : word(other.word), begin(other.begin), end(other.end), op(other.op), kind(other.kind),
      extras_(other.extras_ ? std::make_unique<TokenExtras>(*other.extras_) : nullptr) {}

inline Token &Token::operator=(const Token &other) {
    if (this != &other) {
        *this = Token(other);
    }
    return *this;
}

inline TokenExtras &Token::extras() {
    if (!extras_) {
        extras_ = std::make_unique<TokenExtras>();
    }
    return *extras_;
}

inline const TokenExtras &Token::none() {
    static const TokenExtras empty;
    return empty;
}

struct Reading {
    Script script;
    bool complete = true; // every quote, substitution and here-document was closed
    bool balanced = true; // no ")" that closes nothing
    // Substitutions nested deeper than are read, or text that bash reads out of its order (a
    // here-document in a substitution ended inside a line, with more bodies to come), or a text
    // over 4 GiB; the rest is unread.
    bool tooDeep = false;
    bool bareCarriageReturn = false; // an unquoted carriage return (a line end to some shells)
};

// Substitutions nested deeper than this are not read; the reading says so.
inline constexpr int maxNesting = 16;

Reading read(std::string_view text);

// The tokens of one simple command (or of what bash reads as one pipeline element): a run of
// tokens between control operators.
struct CommandSpan {
    std::size_t first = 0; // token indices, [first, last)
    std::size_t last = 0;
};
std::vector<CommandSpan> commands(const Script &script);

// Whether any command substitution, backtick or process substitution occurs anywhere.
bool runsSubstitutions(const Script &script);

// Whether a word, as written, holds a "*", "?" or "[" outside quotes, escapes and expansions:
// one that bash expands as a pattern when it names files.
bool holdsUnquotedPattern(std::string_view raw);

// The text as bash runs it when it reads it from its input, a file or a substitution: without
// its NUL bytes. (A program handed the text as one argument sees it end at the first one.)
std::string withoutNulBytes(std::string_view text);

// Where a substitution whose commands start at `body` (just after its "$(", "<(" or ">(")
// ends: the position just after the ")" that closes it, or the size of the text.
std::size_t substitutionEnd(std::string_view text, std::size_t body);

} // namespace tarnwick::shell
