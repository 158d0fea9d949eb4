// Reading the largest replies the assistant keeps (1 MiB, the transport's cap): a
// chat-completions event stream of small deltas, a Messages event stream, and one
// chat-completions JSON reply. Beside each, the bound it is held against in the same run: a
// plain reader of the same stream (split the lines, parse each "data:" payload into JSONValue)
// and, for the JSON reply, parsing it into JSONValue alone.

#include "Overbrow/Assistant/AnthropicMessagesAdapter.h"
#include "Overbrow/Assistant/OpenAICompatibleAdapter.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

using tarnwick::JSONValue;

namespace {

// The size each body is built to, in bytes. The builders below pad up to it and readBody checks
// it, so the benchmarks that share a body report rates over the same number of bytes.
constexpr std::size_t replyBytes = 1048576;

// The builders pick from this with n % 12, so the 12 there must change together with the number of
// entries here. Some entries hold UTF-8 sequences of two, three and four bytes, so the readers
// meet more than ASCII.
const char *const words[] = {"The ",
                             "flaky ",
                             "test ",
                             "reads ",
                             "the ",
                             "wall ",
                             "clock ",
                             "\xC3\xA9t\xC3\xA9 ",
                             "\xE6\xB5\x8B\xE8\xAF\x95 ",
                             "\xF0\x9F\x95\x9B ",
                             "after ",
                             "midnight. "};

// Lines of the stream, one small delta each, until the next would pass the cap; the stream
// then ends with its closing line and blanks that make it exactly 1 MiB.
std::string stream(const std::string &head, const std::string &(*line)(std::size_t),
                   const std::string &tail) {
    // The head and tail together must fit in replyBytes, or the padding length at the end would
    // wrap around.
    std::string out = head;
    for (std::size_t n = 0;; ++n) {
        const std::string &next = line(n);
        // The tail's size is counted before each line is taken, so there is still room for it when
        // the loop stops.
        if (out.size() + next.size() + tail.size() > replyBytes)
            break;
        out += next;
    }
    out += tail;
    // What is left is shorter than the line that did not fit, and the sum above never passed the
    // cap, so the unsigned subtraction cannot go below zero. The plain reader skips these empty
    // lines because they do not start with "data:".
    out.append(replyBytes - out.size(), '\n');
    return out;
}

// Returns a reference to one static buffer that the next call overwrites, so the caller must copy
// the line before asking for another, as stream does. The word repeats every 12 lines: n = 13
// gives words[1], "flaky ".
const std::string &chatLine(std::size_t n) {
    static std::string line;
    line = "data: " +
           JSONValue::object(
               {{"choices",
                 JSONValue::array({JSONValue::object(
                     {{"delta", JSONValue::object({{"content", words[n % 12]}})}, {"index", 0}})})},
                {"id", "chatcmpl-1"},
                {"model", "gpt-4o-mini"}})
               .canonical() +
           "\n\n";
    return line;
}

// The same static buffer rule as chatLine. Each event takes two lines here, and the plain reader
// parses only the "data:" one.
const std::string &messagesLine(std::size_t n) {
    static std::string line;
    line = "event: content_block_delta\ndata: " +
           JSONValue::object(
               {{"delta", JSONValue::object({{"text", words[n % 12]}, {"type", "text_delta"}})},
                {"index", 0},
                {"type", "content_block_delta"}})
               .canonical() +
           "\n\n";
    return line;
}

const std::string &chatStream() {
    // Built on the first call and kept, so repeated runs of a benchmark reuse the same bytes.
    static const std::string body = stream("", chatLine, "data: [DONE]\n\n");
    return body;
}

const std::string &messagesStream() {
    static const std::string body = stream(
        "event: message_start\ndata: {\"message\":{\"model\":\"claude-sonnet-4-5\",\"usage\":"
        "{\"input_tokens\":12}},\"type\":\"message_start\"}\n\n",
        messagesLine,
        "event: message_delta\ndata: {\"type\":\"message_delta\",\"usage\":{\"output_tokens\":"
        "9000}}\n\nevent: message_stop\ndata: {\"type\":\"message_stop\"}\n\n");
    return body;
}

const std::string &chatReply() {
    static const std::string body = [] {
        std::string text;
        // Stops 200 bytes short of the cap to leave room for the JSON around the text.
        for (std::size_t n = 0; text.size() < replyBytes - 200; ++n)
            text += words[n % 12];
        const auto make = [&](const std::string &content) {
            return JSONValue::object(
                       {{"choices",
                         JSONValue::array({JSONValue::object(
                             {{"finish_reason", "stop"},
                              {"message", JSONValue::object(
                                              {{"content", content}, {"role", "assistant"}})}})})},
                        {"model", "gpt-4o-mini"},
                        {"usage",
                         JSONValue::object({{"completion_tokens", 9000}, {"prompt_tokens", 12}})}})
                .canonical();
        };
        std::string reply = make(text);
        while (reply.size() > replyBytes)
            reply = make(text.substr(0, text.size() - (reply.size() - replyBytes)));
        // Spaces after the closing brace are still valid JSON, so the padding changes the size and
        // not the value. The reply must be no longer than replyBytes here, or the count would
        // wrap.
        reply.append(replyBytes - reply.size(), ' ');
        return reply;
    }();
    return body;
}

// The plain reader: every line, and each "data:" payload parsed into JSONValue.
void plainReader(benchmark::State &state, const std::string &body) {
    for (auto _ : state) {
        std::size_t parsed = 0;
        // Only views into the body are cut from here on, so splitting the lines copies nothing.
        std::string_view rest(body);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            // A last line without a line feed gives npos: substr has then taken all that was left,
            // and the empty view ends the loop. For "ab\ncd" the lines are "ab" and then "cd".
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (!line.starts_with("data:"))
                continue;
            std::string_view payload = line.substr(5);
            while (!payload.empty() && payload.front() == ' ')
                payload.remove_prefix(1);
            // The closing mark of the chat stream is not JSON, so it must not reach the parser.
            if (payload == "[DONE]")
                continue;
            auto value = JSONValue::parseBytes(payload);
            parsed += value.has_value();
            benchmark::DoNotOptimize(value);
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(body.size()));
}

// Times parse over the whole body. Its result must convert to bool, false meaning that the body
// was not read.
template <typename Parse>
void readBody(benchmark::State &state, const std::string &body, Parse parse) {
    // Copied into a QByteArray before the loop, so the conversion is not part of the measured
    // time.
    const QByteArray bytes = QByteArray::fromStdString(body);
    if (body.size() != replyBytes)
        state.SkipWithError("the body is not exactly 1 MiB");
    for (auto _ : state) {
        auto reply = parse(bytes);
        if (!reply) {
            // SkipWithError does not leave a range-based loop by itself, so the break is needed.
            state.SkipWithError("the body does not read");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(body.size()));
}

void BM_PlainReader_ChatStream(benchmark::State &state) {
    // The body is an argument, so it is built before plainReader starts its timed loop.
    plainReader(state, chatStream());
}

void BM_ParseSSE_ChatStream(benchmark::State &state) {
    readBody(state, chatStream(), [](const QByteArray &b) {
        return overbrow::OpenAICompatibleAdapter::parseSSE(b, QStringLiteral("asked"));
    });
}

void BM_PlainReader_MessagesStream(benchmark::State &state) {
    plainReader(state, messagesStream());
}

void BM_ParseSSE_MessagesStream(benchmark::State &state) {
    readBody(state, messagesStream(), [](const QByteArray &b) {
        return overbrow::AnthropicMessagesAdapter::parseSSE(b, QStringLiteral("asked"));
    });
}

// The floor for BM_Parse_ChatReply: the same bytes, padding included, without the adapter's work.
void BM_JSONValueOnly_ChatReply(benchmark::State &state) {
    const std::string &body = chatReply();
    for (auto _ : state) {
        auto parsed = JSONValue::parseBytes(body);
        if (!parsed)
            state.SkipWithError("the reply does not parse");
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(body.size()));
}

void BM_Parse_ChatReply(benchmark::State &state) {
    readBody(state, chatReply(), [](const QByteArray &b) {
        return overbrow::OpenAICompatibleAdapter::parse(b, QStringLiteral("asked"));
    });
}

// What the reply's text costs beyond the parse: the view shows UTF-16 text, so the reply's
// 1 MiB of UTF-8 is converted once.
void BM_TextConversionOnly_ChatReply(benchmark::State &state) {
    const auto parsed = JSONValue::parseBytes(chatReply());
    // These dereferences check nothing. They rely on the shape chatReply builds: the content of
    // the message in the first choice.
    const std::string &text =
        *(*(*(*parsed)["choices"]->arrayValue())[0]["message"])["content"]->stringValue();
    for (auto _ : state) {
        QString converted = QString::fromUtf8(text.data(), qsizetype(text.size()));
        benchmark::DoNotOptimize(converted);
    }
    // Counts the whole body rather than the slightly shorter text, so the rate compares directly
    // with the two parsing benchmarks of this reply.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(chatReply().size()));
}

} // namespace

// Each plain reader is registered just before the adapter it bounds, which puts the two next to
// each other in the report.
BENCHMARK(BM_PlainReader_ChatStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSSE_ChatStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReader_MessagesStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSSE_MessagesStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONValueOnly_ChatReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_ChatReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextConversionOnly_ChatReply)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
