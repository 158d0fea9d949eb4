/*
 * Turns a membership record into its JSON file bytes and reads such bytes back. Writing builds a
 * JSON tree and leaves the final form to the canonical writer. Reading first parses, then checks
 * the three top-level members, then copies their contents into a fresh record, and the first
 * breach ends it with a message. Since the record is returned only at the end, a caller gets a
 * whole one or none.
 */
#include "Overbrow/Workspace/WorkspaceMembershipRecord.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Core/JSONSolidus.h"

namespace overbrow {

namespace {

using tarnwick::JSONArray;
using tarnwick::JSONObject;
using tarnwick::JSONValue;

// The bytes are read as UTF-8, matching the toStdString() calls on the writing side.
QString text(const std::string &bytes) {
    return QString::fromStdString(bytes);
}

// The string member `key` of an array element, or why there is none.
std::expected<QString, QString> stringMember(const JSONValue &element, const char *list,
                                             std::size_t index, const char *key) {
    // A missing member and one of another type give the same message, while an empty string
    // passes. The index counts from zero, so "item 1" is the second element.
    const JSONValue *member = element[key];
    const std::string *value = member ? member->stringValue() : nullptr;
    if (!value)
        return std::unexpected(QStringLiteral("\"%1\" item %2 has no string \"%3\"")
                                   .arg(QLatin1String(list))
                                   .arg(index)
                                   .arg(QLatin1String(key)));
    return text(*value);
}

} // namespace

std::string WorkspaceMembershipRecord::fileBytes() const {
    JSONArray workspaceList;
    for (const DurableWorkspaceRecord &workspace : workspaces)
        workspaceList.push_back(JSONValue::object(
            {{"id", workspace.id.toStdString()}, {"name", workspace.name.toStdString()}}));
    JSONArray mappingList;
    for (const ApprovedRepositoryMapping &mapping : mappings)
        mappingList.push_back(
            JSONValue::object({{"repositoryPath", mapping.repositoryPath.toStdString()},
                               {"workspaceId", mapping.workspaceId.toStdString()}}));
    JSONObject assignmentMap;
    // The map runs in QString order, by UTF-16 units, which can differ from the order of the UTF-8
    // bytes for characters above U+FFFF. The byte order of the file therefore can't be left to
    // this loop.
    for (const auto &[key, workspace] : assignments)
        assignmentMap.set(key.toStdString(), workspace.toStdString());
    return tarnwick::canonicalEscapingSolidus(
        JSONValue::object({{"assignments", std::move(assignmentMap)},
                           {"mappings", std::move(mappingList)},
                           {"workspaces", std::move(workspaceList)}}));
}

std::expected<WorkspaceMembershipRecord, QString>
WorkspaceMembershipRecord::fromFileBytes(std::string_view bytes) {
    const auto parsed = JSONValue::parseBytes(bytes);
    if (!parsed)
        return std::unexpected(text(parsed.error().description()));
    if (!parsed->objectValue())
        return std::unexpected(QStringLiteral("the top level is not an object"));
    // A top-level member of the kind, or why it is not there.
    const auto member = [&](const char *key,
                            bool array) -> std::expected<const JSONValue *, QString> {
        const JSONValue *value = (*parsed)[key];
        if (!value)
            return std::unexpected(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
        // One lambda serves both kinds: `array` picks the type to test for and the wording of the
        // message. The pointer it returns leads into `parsed`, which has to stay alive until the
        // loops below are done.
        if (array ? !value->arrayValue() : !value->objectValue())
            return std::unexpected(
                QStringLiteral("\"%1\" is not %2")
                    .arg(QString::fromLatin1(key),
                         array ? QStringLiteral("an array") : QStringLiteral("an object")));
        return value;
    };
    // All three members are checked before an element is read, so a missing "workspaces" is
    // reported ahead of a bad item in "mappings".
    const auto assignmentMap = member("assignments", false);
    if (!assignmentMap)
        return std::unexpected(assignmentMap.error());
    const auto mappingList = member("mappings", true);
    if (!mappingList)
        return std::unexpected(mappingList.error());
    const auto workspaceList = member("workspaces", true);
    if (!workspaceList)
        return std::unexpected(workspaceList.error());

    WorkspaceMembershipRecord record;
    // Serves the error messages only. It goes up after both strings of an element were read, so a
    // failure in either names the right item.
    std::size_t index = 0;
    for (const JSONValue &element : *(*workspaceList)->arrayValue()) {
        auto id = stringMember(element, "workspaces", index, "id");
        if (!id)
            return std::unexpected(id.error());
        auto name = stringMember(element, "workspaces", index, "name");
        if (!name)
            return std::unexpected(name.error());
        record.workspaces.push_back({*id, *name});
        ++index;
    }
    // Without this reset, the first mapping after three workspaces would be reported as item 3.
    index = 0;
    for (const JSONValue &element : *(*mappingList)->arrayValue()) {
        auto path = stringMember(element, "mappings", index, "repositoryPath");
        if (!path)
            return std::unexpected(path.error());
        auto workspace = stringMember(element, "mappings", index, "workspaceId");
        if (!workspace)
            return std::unexpected(workspace.error());
        // Path and id are taken as written: a folder in another form, a repeated mapping or an id
        // absent from "workspaces" doesn't fail the read. placement() normalises the path again
        // and skips ids that aren't saved.
        record.mappings.push_back({*path, *workspace});
        ++index;
    }
    // Keys are free here, so the message names the key instead of an index. A blank workspace id
    // is accepted, and SidebarSessionGroups::group() treats it as no assignment.
    for (const auto &[key, value] : *(*assignmentMap)->objectValue()) {
        const std::string *workspace = value.stringValue();
        if (!workspace)
            return std::unexpected(
                QStringLiteral("assignment \"%1\" is not a string").arg(text(key)));
        record.assignments[text(key)] = text(*workspace);
    }
    return record;
}

} // namespace overbrow
