#pragma once

// The typed preferences store: one JSON object whose members are the keys with their values
// (booleans, numbers, strings, arrays of strings, data as base64 text), kept in a private file
// and rewritten atomically on every change. A value of another type than the one asked for
// reads as absent. A file that cannot be read is never written over: it is kept aside under a
// name of its own, and the store says so.

#include "Overbrow/Foundation/UnreadableFile.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

namespace overbrow {

class UserDefaults : public QObject {
    Q_OBJECT
public:
    // A store over the given file; the file need not exist yet.
    explicit UserDefaults(QString filePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    // The application's store at $XDG_CONFIG_HOME/TarnwickVantrel/defaults.json (XDG default
    // ~/.config). When the configuration folder changes (tests give every test a home of its
    // own), the next call returns a store over the new file; earlier stores stay valid.
    static UserDefaults &standard();
    static QString standardFilePath();

    QString filePath() const { return path_; }

    bool contains(const QString &key) const;
    std::optional<bool> boolValue(const QString &key) const;
    // Integers only: a number with a fraction reads as absent.
    std::optional<qint64> integerValue(const QString &key) const;
    // Any number (an integral double is stored as an integer).
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    // An array whose members are all strings.
    std::optional<QStringList> stringArrayValue(const QString &key) const;
    // Base64 text decoded; other text reads as absent.
    std::optional<QByteArray> dataValue(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setInteger(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setStringArray(const QString &key, const QStringList &value);
    void setData(const QString &key, const QByteArray &value);
    void remove(const QString &key);

    // Whether the last write reached the disk (a store whose folder cannot be made keeps its
    // values in memory for the life of the process).
    bool lastWriteSucceeded() const;

    // Why the file found at the store's path could not be used, and where it was kept (or
    // why nothing is written to it); none while the file was read or was not there. The
    // settings then start from their defaults.
    std::optional<QString> fileProblem() const;

    // Files larger than this are not read: a preferences file is a few kilobytes.
    static constexpr qint64 maximumFileBytes = 8 * 1024 * 1024;

signals:
    // After a value was stored, changed or removed; not when a write changed nothing.
    void changed(const QString &key);
    // After `fileProblem` changed: the unreadable file was set aside, or could not be.
    void fileProblemChanged();

private:
    std::optional<tarnwick::JSONValue> value(const QString &key) const;
    void store(const QString &key, std::optional<tarnwick::JSONValue> value);
    void load();
    // Moves an unreadable file out of the way; false while it is still in the way.
    bool keepUnreadableAside();
    bool save(const std::string &text);

    QString path_;
    mutable std::mutex mutex_;
    tarnwick::JSONObject values_;
    bool lastWriteOK_ = true;
    UnreadableFile unreadable_;
    QString readFailure_;
    std::optional<QString> fileProblem_;
};

} // namespace overbrow
