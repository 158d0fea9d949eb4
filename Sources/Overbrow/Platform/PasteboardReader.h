#pragma once

// The desktop's clipboard as the notch reads it: a change count (the clipboard changes this
// process has seen since it started), the formats of the current contents and, for callers
// that keep a history, their text. The formats are also given as the pasteboard type ids the
// notch's rules speak of: a file manager's copy is "public.file-url", "text/x-moz-url" is
// "public.url", images are "public.png", "public.tiff" or "public.image", plain text is
// "public.utf8-plain-text"; any other format keeps its MIME name. Reading the formats never
// reads the data.
//
// The formats are read once each time the clipboard changes, never when they are asked for.
// Under X11 they are asked of the clipboard's owner on a connection of the reader's own,
// without waiting for it: another program that holds the clipboard and does not answer never
// holds up the caller (the formats then stay unknown).

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

namespace overbrow {

class X11ClipboardWatch;

class PasteboardReader : public QObject {
    Q_OBJECT
public:
    // Over the X server on the X11 platform, else over the application's own clipboard.
    static PasteboardReader &shared();
    // Over the X server of the given display, or, without one, over the application's
    // clipboard (whose formats the offscreen and Wayland platforms give without asking
    // another program).
    explicit PasteboardReader(std::optional<std::string> x11Display = std::nullopt,
                              QObject *parent = nullptr);
    ~PasteboardReader() override;

    qint64 changeCount() const { return changeCount_; }
    // The formats of the current contents; empty while they are being read and when their
    // owner did not give them.
    QStringList formats() const;
    // Whether the formats of the current contents have been read (or given up on).
    bool formatsRead() const { return formatsCount_ == changeCount_; }
    QStringList typeIdentifiers() const;
    // The plain text of the contents; none when they hold no text.
    std::optional<QString> plainText() const;
    // The bytes of one format of the contents (empty when it is not offered).
    QByteArray data(const QString &mimeFormat) const;

    // The type id of one MIME format.
    static QString typeIdentifier(const QString &mimeFormat);
    // The type ids of a format list, in order, each once.
    static QStringList typeIdentifiers(const QStringList &mimeFormats);
    // The formats an X11 owner's target names stand for: the text targets are "text/plain",
    // the protocol's own targets are dropped, any other name is kept; each once.
    static QStringList formatsOfTargets(const QStringList &targets);

signals:
    // Emitted after the clipboard changed, with the new change count.
    void changed(qint64 changeCount);
    // Emitted after the formats of the contents were read (or given up on), with the change
    // count they belong to.
    void formatsReady(qint64 changeCount);

private:
    void noteChange();
    void readFormats(std::uint32_t owner);
    void setFormats(qint64 count, QStringList formats);
    bool ownedHere(std::uint32_t owner) const;
    static QStringList localFormats();

    qint64 changeCount_ = 0;
    QStringList formats_;
    qint64 formatsCount_ = -1;
    X11ClipboardWatch *watch_ = nullptr;
};

} // namespace overbrow
