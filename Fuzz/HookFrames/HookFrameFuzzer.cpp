// Frames and reply lines read back as they were written. A frame that parses is written
// again with hookFrame (one line), parses to the same event, and writes the same line. Each
// kind of decision built from the input gives a reply line that reads back to that decision,
// and any reply line reads back the same after its JSON is printed canonically.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace tarnwick;

// 1 << 20 is 1048576 bytes; an input of exactly that size is still run.
constexpr std::size_t maxInput = 1 << 20;

[[noreturn]] void fail(const char *what, std::string_view text) {
    // The length goes in as the precision because a view need not end in a NUL byte. Printing
    // still stops at the first NUL inside the text.
    std::fprintf(stderr, "%s:\n%.*s\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

// The JSON an event carries whole compares by its canonical text: the canonical form prints
// 1.0 as 1, which reads back as a whole number.
bool sameEvent(HookEvent a, HookEvent b) {
    // An absent value maps to nullopt and a present one to its text, so a missing toolInput never
    // equals one that holds JSON null.
    const auto text = [](const std::optional<JSONValue> &v) {
        return v ? std::optional(v->canonical()) : std::nullopt;
    };
    if (text(a.toolInput) != text(b.toolInput) ||
        text(a.permissionSuggestions) != text(b.permissionSuggestions)) {
        return false;
    }
    // Both events are by-value copies, so clearing the fields leaves the caller's events alone. If
    // they stayed, the final == would compare the raw JSON again and tell 1.0 from 1.
    a.toolInput.reset();
    b.toolInput.reset();
    a.permissionSuggestions.reset();
    b.permissionSuggestions.reset();
    return a == b;
}

void frameRoundTrip(std::string_view bytes) {
    const auto frame = JSONValue::parseBytes(bytes);
    if (!frame) {
        return;
    }
    const auto event = HookEvent::parse(*frame);
    if (!event) {
        return;
    }
    // The payload comes from the frame as read, not from the parsed event, so what the event does
    // not keep is written again too.
    const JSONValue *payload = (*frame)["event"];
    const std::string line =
        hookFrame(event->pid.value_or(0), event->tty.value_or("?"), *event->agent, *payload);
    // The first line feed must also be the last byte: "a\nb\n" fails, as find gives 1 and size - 1
    // is 3.
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) {
        fail("a frame is not one line", line);
    }
    const auto again = JSONValue::parse(std::string_view(line).substr(0, line.size() - 1));
    if (!again) {
        fail("a written frame does not parse", line);
    }
    const auto reread = HookEvent::parse(*again);
    HookEvent expected = *event;
    // A frame without a pid is written with 0, so 0 is what must come back. The tty is not
    // adjusted: a "?" written for a missing one has to read back as missing.
    expected.pid = event->pid.value_or(0);
    if (!reread || !sameEvent(*reread, expected)) {
        fail("a written frame reads back as another event", line);
    }
    const JSONValue *payloadAgain = (*again)["event"];
    if (hookFrame(*reread->pid, reread->tty.value_or("?"), *reread->agent, *payloadAgain) != line) {
        fail("writing a frame twice gives two lines", line);
    }
}

void replyReadBack(std::string_view input) {
    // Arbitrary reply text: reading its canonical form gives the same reply.
    if (const auto json = JSONValue::parseBytes(input)) {
        const auto reply = HookReply::parse(input);
        const auto canonical = HookReply::parse(json->canonical());
        // Two refusals count as agreement; one refusal, or two replies that differ, is a failure.
        if (reply.has_value() != canonical.has_value() || (reply && !(*reply == *canonical))) {
            fail("a reply reads differently once printed canonically", input);
        }
    }

    // Raw input may be invalid UTF-8, which could not come back unchanged from JSON, so the
    // decisions below are built from repaired text.
    const std::string text = text::repairUTF8(input);
    const auto readBack = [](const std::string &line) {
        // Unlike a frame, a reply line holds no line feed at all, not even a final one.
        if (line.find('\n') != std::string::npos) {
            fail("a reply is not one line", line);
        }
        auto reply = HookReply::parse(line);
        if (!reply) {
            fail("a reply line does not parse", line);
        }
        return *reply;
    };

    const HookDecision deny = HookDecision::deny(text);
    const HookReply denied = readBack(deny.reply());
    // The message is compared with the sanitized text, because a deny reply need not carry its
    // input word for word.
    if (denied.behavior() != "deny" || denied.message() != sanitizeDenyMessage(text) ||
        denied.decisionSummary() != "deny" ||
        !(denied.hookSpecificOutput->decision == deny.decisionObject())) {
        fail("a deny reply reads back as something else", text);
    }

    const HookDecision always = HookDecision::allowAlways(text);
    const HookReply allowed = readBack(always.reply());
    if (allowed.behavior() != "allow" || allowed.decisionSummary() != "allow" ||
        !(allowed.hookSpecificOutput->decision == always.decisionObject())) {
        fail("an allow-always reply reads back as something else", text);
    }

    // Lines of "question\tanswer" pairs.
    AnswerPairs pairs;
    std::size_t start = 0;
    // The cap bounds the pairwise key search below: 64 pairs need at most 2016 comparisons.
    while (start < text.size() && pairs.size() < 64) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view row = std::string_view(text).substr(start, end - start);
        const std::size_t tab = row.find('\t');
        // Only the first tab splits a row: "a\tb\tc\nd" gives ("a", "b\tc") and ("d", ""). An
        // empty row gives an empty key and an empty answer.
        pairs.emplace_back(std::string(row.substr(0, tab)), tab == std::string_view::npos
                                                                ? std::string()
                                                                : std::string(row.substr(tab + 1)));
        start = end + 1;
    }
    const HookDecision answers = HookDecision::answerQuestions(pairs);
    const HookReply answered = readBack(answers.reply());
    const JSONObject *members = answered.answers();
    if (!members) {
        fail("an answer reply has no answers", text);
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        bool later = false; // a later pair with the same key wins
        // Keys match by canonical equivalence, not by bytes, so two spellings of one accented
        // letter count as duplicates and only the last pair's value is checked.
        for (std::size_t j = i + 1; j < pairs.size() && !later; ++j) {
            later = text::canonicallyEqual(pairs[j].first, pairs[i].first);
        }
        const JSONValue *value = members->find(pairs[i].first);
        if (!later && (!value || !value->stringValue() ||
                       !text::canonicallyEqual(*value->stringValue(), pairs[i].second))) {
            fail("an answer reads back with another value", text);
        }
    }

    const HookReply stop = readBack(stopReply(text));
    // The reason must be the lead followed by the whole text, with no sanitizing as for a deny
    // message.
    if (!stop.isStopBlock() || stop.reason != std::string(stopReplyLead) + text ||
        stop.decisionSummary() != "stop-block") {
        fail("a stop reply reads back as something else", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > maxInput) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    frameRoundTrip(bytes);
    replyReadBack(bytes);
    // Failures leave through abort, so reaching this line means that the input passed or was
    // skipped by the checks.
    return 0;
}
