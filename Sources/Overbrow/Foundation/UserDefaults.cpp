#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Foundation/XDGFolders.h"

#include "TarnwickProtocol/Core/Crypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <map>
#include <memory>

#include <sys/stat.h>

namespace overbrow {

namespace {

std::string key8(const QString &key) {
    return key.toStdString();
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject *parent)
    : QObject(parent), path_(std::move(filePath)) {
    load();
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::standardFilePath() {
    return XDGFolders::configHome() + QStringLiteral("/TarnwickVantrel/defaults.json");
}

UserDefaults &UserDefaults::standard() {
    static std::mutex guard;
    // Stores are never destroyed: objects made earlier may still hold a reference.
    static std::map<QString, UserDefaults *> stores;
    const QString path = standardFilePath();
    std::lock_guard lock(guard);
    auto &slot = stores[path];
    if (!slot)
        slot = new UserDefaults(path);
    return *slot;
}

void UserDefaults::load() {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    auto parsed =
        tarnwick::JSONValue::parseBytes(std::string_view(bytes.constData(), bytes.size()));
    // A damaged file reads as empty; the next change writes a sound one in its place.
    if (parsed && parsed->objectValue())
        values_ = std::move(*parsed->objectValue());
}

bool UserDefaults::save(const std::string &text) {
    const QFileInfo info(path_);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile writes a temporary file beside the target; make it private before any value
    // is in it, so the renamed file is never readable by others.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.data(), qint64(text.size()));
    return file.commit();
}

std::optional<tarnwick::JSONValue> UserDefaults::value(const QString &key) const {
    std::lock_guard lock(mutex_);
    if (const auto *v = values_.find(key8(key)))
        return *v;
    return std::nullopt;
}

void UserDefaults::store(const QString &key, std::optional<tarnwick::JSONValue> value) {
    {
        std::lock_guard lock(mutex_);
        const std::string k = key8(key);
        const auto *current = values_.find(k);
        if (value) {
            if (current && *current == *value)
                return;
            values_.set(k, std::move(*value));
        } else {
            if (!current)
                return;
            values_.erase(k);
        }
        lastWriteOK_ = save(tarnwick::JSONValue(values_).canonical());
    }
    emit changed(key);
}

bool UserDefaults::lastWriteSucceeded() const {
    std::lock_guard lock(mutex_);
    return lastWriteOK_;
}

bool UserDefaults::contains(const QString &key) const {
    return value(key).has_value();
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const {
    const auto v = value(key);
    return v ? v->boolValue() : std::nullopt;
}

std::optional<qint64> UserDefaults::integerValue(const QString &key) const {
    const auto v = value(key);
    if (!v || v->kind() != tarnwick::JSONValue::Kind::integer)
        return std::nullopt;
    return v->intValue();
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    if (v->kind() == tarnwick::JSONValue::Kind::integer)
        return double(*v->intValue());
    if (v->kind() == tarnwick::JSONValue::Kind::floating)
        return v->doubleValue();
    return std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const {
    const auto v = value(key);
    if (!v || !v->stringValue())
        return std::nullopt;
    return QString::fromStdString(*v->stringValue());
}

std::optional<QStringList> UserDefaults::stringArrayValue(const QString &key) const {
    const auto v = value(key);
    if (!v || !v->arrayValue())
        return std::nullopt;
    QStringList out;
    for (const auto &item : *v->arrayValue()) {
        if (!item.stringValue())
            return std::nullopt;
        out.append(QString::fromStdString(*item.stringValue()));
    }
    return out;
}

std::optional<QByteArray> UserDefaults::dataValue(const QString &key) const {
    const auto v = value(key);
    if (!v || !v->stringValue())
        return std::nullopt;
    const auto bytes = tarnwick::crypto::base64Decode(*v->stringValue());
    if (!bytes)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(bytes->data()), qsizetype(bytes->size()));
}

void UserDefaults::setBool(const QString &key, bool value) {
    store(key, tarnwick::JSONValue(value));
}

void UserDefaults::setInteger(const QString &key, qint64 value) {
    store(key, tarnwick::JSONValue(static_cast<long long>(value)));
}

void UserDefaults::setDouble(const QString &key, double value) {
    store(key, tarnwick::JSONValue(value));
}

void UserDefaults::setString(const QString &key, const QString &value) {
    store(key, tarnwick::JSONValue(value.toStdString()));
}

void UserDefaults::setStringArray(const QString &key, const QStringList &value) {
    tarnwick::JSONArray items;
    items.reserve(std::size_t(value.size()));
    for (const auto &s : value)
        items.emplace_back(s.toStdString());
    store(key, tarnwick::JSONValue(std::move(items)));
}

void UserDefaults::setData(const QString &key, const QByteArray &value) {
    store(key, tarnwick::JSONValue(tarnwick::crypto::base64Encode(
                   std::string_view(value.constData(), std::size_t(value.size())))));
}

void UserDefaults::remove(const QString &key) {
    store(key, std::nullopt);
}

} // namespace overbrow
