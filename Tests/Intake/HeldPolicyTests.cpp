// The policy a held request is judged by: a policy file that is there but not in force is told
// in the sink's status, and the Policy tab's tester gives the verdict a held request gets.

#include "Intake/IntakeTestSupport.h"

#include "Overbrow/Intake/IntakeSeams.h"
#include "Overbrow/Stores/LocalPolicyStore.h"

#include <gtest/gtest.h>

#include <utility>

using namespace overbrow;
using namespace intaketest;
using tarnwick::JSONValue;

namespace {

// Puts a loader in the seam for the life of the object.
class PolicySeam {
public:
    // The exchange installs the new loader and hands back the previous one in a single step, so
    // the seam is never left empty in between.
    explicit PolicySeam(std::function<LocalPolicyInForce()> loader)
        : saved_(std::exchange(IntakeSeams::localPolicy(), std::move(loader))) {}
    // Puts the previous loader back even when a failed assertion leaves the test early. Nested
    // seams unwind correctly because the last one built is the first destroyed.
    ~PolicySeam() { IntakeSeams::localPolicy() = std::move(saved_); }

private:
    std::function<LocalPolicyInForce()> saved_;
};

// Gives a bare permission event whose tool and input the caller picks, which lets one test send
// command tools and file tools alike.
JSONValue permission(const std::string &tool, JSONValue input) {
    return JSONValue::object({{"hook_event_name", "PermissionRequest"},
                              {"session_id", "s-1"},
                              {"tool_name", tool},
                              {"tool_input", std::move(input)}});
}

} // namespace

TEST(HeldPolicy, APolicyFileThatIsNotInForceIsToldInTheSinksStatusAndOnTheRequest) {
    struct Case {
        const char *what;
        std::function<void(testsupport::TempDir &)> make;
        // How the request's problem starts; none: the file was in force, or there was none.
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {"a link",
         [](testsupport::TempDir &dir) {
             // The link's target is itself a valid policy, so the refusal can only come from the
             // file being a link, not from its content.
             std::filesystem::create_symlink(dir.write("dotfiles/policy.json", R"({"version":1})"),
                                             dir / "policy.json");
         },
         "policy.json could not be read: it is a link, which is not followed"},
        {"a folder",
         [](testsupport::TempDir &dir) { std::filesystem::create_directory(dir / "policy.json"); },
         "policy.json could not be read: "},
        {"bad JSON", [](testsupport::TempDir &dir) { dir.write("policy.json", "{\"version\":"); },
         "policy.json failed validation: not valid JSON: "},
        {"a policy in force",
         [](testsupport::TempDir &dir) { dir.write("policy.json", R"({"version":1,"rules":[]})"); },
         std::nullopt},
        {"no file", [](testsupport::TempDir &) {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        c.make(dir);
        // The loader below holds this store by reference, so the store has to be declared before
        // the seam and outlive it. Locals are destroyed in reverse order: client, sink, seam,
        // store, folder.
        const LocalPolicyStore store(dir.path());
        // Installed before the sink is built, so the sink cannot pick up another loader first.
        // Each call loads the file again from the case's folder.
        PolicySeam seam([&store] {
            LocalPolicyStore::Loaded loaded = store.load();
            return LocalPolicyInForce{loaded.document, loaded.fileProblem};
        });
        RunningSink running;
        HookClient agent(running.path);
        // A forced push is used because the starter policy has a rule for it, no-force-push.
        // Seeing that rule id in the verdict shows which policy did the judging.
        const auto request = running.hold(agent, bashPermission("git push origin main --force"));
        ASSERT_TRUE(request);
        // For a file in force and for no file alike, the only expectation is that no problem is
        // reported. The verdict is not compared here.
        if (!c.problem) {
            EXPECT_EQ(request->policyFileProblem, std::nullopt);
        } else {
            // The starter judged it, and the request and the sink's status say why.
            ASSERT_TRUE(request->policyVerdict);
            EXPECT_EQ(request->policyVerdict->ruleID, std::optional<std::string>("no-force-push"));
            ASSERT_TRUE(request->policyFileProblem);
            // Only the start is compared, since some cases end in wording that comes from the
            // system or the JSON parser.
            EXPECT_TRUE(request->policyFileProblem->starts_with(*c.problem))
                << *request->policyFileProblem;
            // The feed's status may arrive later than the held request, so it is polled for before
            // being read.
            ASSERT_TRUE(waitUntil([&] { return running.feed->lastError().has_value(); }));
            EXPECT_EQ(*running.feed->lastError(),
                      "held requests are judged by the starter policy (" +
                          *request->policyFileProblem + ")");
        }
        // Answers the request before the client and the sink go away at the end of the iteration.
        running.sink->decideResult(request->id, HookApprovalDecision::deny());
    }
}

TEST(HeldPolicy, TheTestersVerdictIsTheOneAHeldRequestGets) {
    struct Case {
        std::string tool;
        JSONValue input;
        std::string command;
        std::vector<std::string> files;
    };
    // Each case states the call twice: as the tool input an agent sends, and as the command and
    // files the tester takes separately. The two must agree, as with infra/main.tf in file_path
    // and again in the list, or the comparison below means nothing.
    const Case cases[] = {
        {"Bash",
         JSONValue::object({{"command", "swift test --filter Policy"}}),
         "swift test --filter Policy",
         {}},
        {"Bash",
         JSONValue::object({{"command", "git push origin main --force"}}),
         "git push origin main --force",
         {}},
        {"Bash", JSONValue::object({{"command", "./deploy.sh prod"}}), "./deploy.sh prod", {}},
        {"Edit", JSONValue::object({{"file_path", "infra/main.tf"}}), "", {"infra/main.tf"}},
        {"Read", JSONValue::object({{"file_path", "README.md"}}), "", {"README.md"}},
    };
    const auto starter = tarnwick::PolicyDocument::starter();
    RunningSink running;
    // The same starter document is given to the sink here and to the tester below, so a difference
    // in verdict can only come from how each side reads the call.
    running.sink->setPolicyProvider([starter] { return starter; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool + " " + c.command);
        // One sink serves all the cases, but each gets a client of its own, so an answer to an
        // earlier request cannot be mistaken for this one's.
        HookClient agent(running.path);
        const auto held = running.hold(agent, permission(c.tool, c.input), {.agent = "you"});
        ASSERT_TRUE(held);
        const auto tested = LocalPolicyStore::evaluate(c.tool, c.command, c.files, starter);
        // The whole verdict is compared, not just its effect, and the risk class is checked along
        // with it. A change to how the sink extracts commands or paths that the tester does not
        // share shows up here.
        EXPECT_EQ(held->policyVerdict, tested.verdict);
        EXPECT_EQ(held->classification, tested.risk);
        running.sink->decideResult(held->id, HookApprovalDecision::deny());
    }
}
