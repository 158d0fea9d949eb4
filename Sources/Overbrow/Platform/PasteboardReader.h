#pragma once

// The desktop's clipboard as the notch reads it: a change count (the clipboard changes this
// process has seen since it started), the formats of the current contents and, for callers
// that keep a history, their text. The formats are also given as the pasteboard type ids the
// notch's rules speak of: a file manager's copy is "public.file-url", "text/x-moz-url" is
// "public.url", images are "public.png", "public.tiff" or "public.image", plain text is
// "public.utf8-plain-text"; any other format keeps its MIME name. Reading the formats never
// reads the data.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace overbrow {

class PasteboardReader : public QObject {
    Q_OBJECT
public:
    static PasteboardReader &shared();
    explicit PasteboardReader(QObject *parent = nullptr);

    qint64 changeCount() const { return changeCount_; }
    QStringList formats() const;
    QStringList typeIdentifiers() const;
    QString text() const;
    // The plain text of the contents; none when they hold no text.
    std::optional<QString> plainText() const;
    // The bytes of one format of the contents (empty when it is not offered).
    QByteArray data(const QString &mimeFormat) const;

    // The type id of one MIME format.
    static QString typeIdentifier(const QString &mimeFormat);
    // The type ids of a format list, in order, each once.
    static QStringList typeIdentifiers(const QStringList &mimeFormats);

signals:
    // Emitted after the clipboard changed, with the new change count.
    void changed(qint64 changeCount);

private:
    qint64 changeCount_ = 0;
};

} // namespace overbrow
