#include "TarnwickProtocol/Redaction/Pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>

namespace tarnwick::redaction {

namespace {

// ICU's word characters for `\b`.
constexpr std::string_view kWordClass = R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D}])";
// ICU's `.`: anything but a line terminator.
constexpr std::string_view kDotClass = R"([^\n\x{0B}\f\r\x{85}\x{2028}\x{2029}])";

struct ThreadMatchContext {
    pcre2_match_context *context = nullptr;
    pcre2_jit_stack *stack = nullptr;
    bool fault = false;
    ThreadMatchContext() {
        context = pcre2_match_context_create(nullptr);
        stack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
        if (context && stack)
            pcre2_jit_stack_assign(context, nullptr, stack);
    }
    ~ThreadMatchContext() {
        if (stack)
            pcre2_jit_stack_free(stack);
        if (context)
            pcre2_match_context_free(context);
    }
};

ThreadMatchContext &threadContext() {
    thread_local ThreadMatchContext ctx;
    return ctx;
}

} // namespace

std::string translateICUPattern(std::string_view p) {
    std::string out;
    out.reserve(p.size() + 64);
    bool inClass = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\' && i + 1 < p.size()) {
            const char next = p[i + 1];
            if (next == 's') {
                out += R"(\p{White_Space})";
            } else if (next == 'b' && !inClass) {
                out += "(?:(?<=";
                out += kWordClass;
                out += ")(?!";
                out += kWordClass;
                out += ")|(?<!";
                out += kWordClass;
                out += ")(?=";
                out += kWordClass;
                out += "))";
            } else {
                out += c;
                out += next;
            }
            ++i;
            continue;
        }
        if (inClass) {
            if (c == ']')
                inClass = false;
            out += c;
            continue;
        }
        switch (c) {
        case '[':
            inClass = true;
            out += c;
            break;
        case '.':
            out += kDotClass;
            break;
        case '$':
            out += R"(\z)";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

pcre2_code *compileOrDie(const std::string &translated, uint32_t options) {
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    auto *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                               options, &error, &errorOffset, nullptr);
    if (code == nullptr) {
        // The patterns are constants of this library; one that does not compile is a
        // programming error that must not ship.
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        std::fprintf(stderr, "redactor pattern does not compile at %zu: %s\n%s\n",
                     static_cast<std::size_t>(errorOffset), reinterpret_cast<char *>(message),
                     translated.c_str());
        std::abort();
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // without JIT the interpreter is used
    return code;
}

} // namespace

Pattern::Pattern(std::string_view icuPattern, bool caseInsensitive, bool windowed) {
    const auto translated = translateICUPattern(icuPattern);
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (caseInsensitive)
        options |= PCRE2_CASELESS;
    code_ = compileOrDie(translated, options);
    // JIT code cannot be anchored at match time (the interpreter would take over and check
    // the whole subject on every call), so anchored matching has its own compiled form.
    anchored_ = compileOrDie(translated, options | PCRE2_ANCHORED);
    // A window holds a few starts, so the engine's own start-up searches (for a first or a
    // required code unit further on) only cost: on a long text without the required unit
    // each call would scan far ahead. They never change which match is found here.
    if (windowed)
        windowed_ =
            compileOrDie(translated, options | PCRE2_USE_OFFSET_LIMIT | PCRE2_NO_START_OPTIMIZE);
    uint32_t count = 0;
    pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &count);
    captures_ = static_cast<int>(count);
}

Pattern::~Pattern() {
    pcre2_code_free(code_);
    pcre2_code_free(anchored_);
    if (windowed_)
        pcre2_code_free(windowed_);
}

bool Pattern::find(std::string_view subject, std::size_t offset, Match &match,
                   bool anchored) const {
    auto &ctx = threadContext();
    const int rc =
        pcre2_match(anchored ? anchored_ : code_, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                    subject.size(), offset, 0, match.data_, ctx.context);
    if (rc >= 0)
        return true;
    if (rc != PCRE2_ERROR_NOMATCH && rc != PCRE2_ERROR_PARTIAL)
        ctx.fault = true;
    return false;
}

bool Pattern::findStartingWithin(std::string_view subject, std::size_t from, std::size_t lastStart,
                                 Match &match) const {
    if (!windowed_)
        std::abort(); // a programming error: the pattern was not compiled for windows
    auto &ctx = threadContext();
    pcre2_set_offset_limit(ctx.context, lastStart);
    const int rc = pcre2_match(windowed_, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                               subject.size(), from, 0, match.data_, ctx.context);
    pcre2_set_offset_limit(ctx.context, PCRE2_UNSET);
    if (rc >= 0)
        return true;
    if (rc != PCRE2_ERROR_NOMATCH && rc != PCRE2_ERROR_PARTIAL)
        ctx.fault = true;
    return false;
}

bool Pattern::matches(std::string_view subject) const {
    // One match block per thread serves every pattern: none has more than 15 groups.
    thread_local Match scratch(16);
    return find(subject, 0, scratch);
}

bool Pattern::matchFailed() {
    return threadContext().fault;
}
void Pattern::resetMatchFault() {
    threadContext().fault = false;
}

Match::Match(const Pattern &pattern) {
    data_ = pcre2_match_data_create_from_pattern(pattern.code_, nullptr);
    groups_ = pattern.captures_;
}

Match::Match(int pairs) {
    data_ = pcre2_match_data_create(static_cast<uint32_t>(pairs), nullptr);
    groups_ = pairs - 1;
}

Match::~Match() {
    pcre2_match_data_free(data_);
}

std::optional<std::pair<std::size_t, std::size_t>> Match::group(int n) const {
    if (n < 0 || n > groups_)
        return std::nullopt;
    const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(data_);
    const auto a = ov[2 * n];
    const auto b = ov[2 * n + 1];
    if (a == PCRE2_UNSET || b == PCRE2_UNSET)
        return std::nullopt;
    return std::pair<std::size_t, std::size_t>{a, b};
}

} // namespace tarnwick::redaction
