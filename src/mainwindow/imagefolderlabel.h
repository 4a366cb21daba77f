#pragma once

#include <QLabel>
#include <QString>
#include <functional>

// The save-folder label `lblDir` of the image area: it holds the folder into which multi-image
// captures and the image server save their numbered pictures, and a click on it chooses it.
// The window connects captureButtonEnabled() to its "Capture Image" button.
class ImageFolderLabel : public QLabel {
    Q_OBJECT
public:
    struct Hooks {
        // Folder browser; an empty result means Cancel. `startFolder` empty: no pre-set.
        std::function<QString(const QString& title, const QString& startFolder)> chooseFolder;
        // Clicks count only with the TCP server link or while "Capture Image" is visible.
        std::function<bool()> clickAllowed;
        // With the TCP server link the capture button stays disabled whatever the folder.
        std::function<bool()> serverMode;
    };

    static inline const QString kBrowseTitle = QStringLiteral("Choose a folder.");
    static inline const QString kNoFolderText = QStringLiteral("Please click this.");

    explicit ImageFolderLabel(QWidget* parent = nullptr);

    void setHooks(Hooks hooks);

    // The folder, empty for none.
    QString folder() const { return m_folder; }
    // Sets the folder and its caption and tooltip, without touching the capture button.
    void setFolder(const QString& folder);

    // What a left click does when allowed: browse, then apply the caption, tooltip and
    // capture button rules.
    void browse();

    // The label's say on the "Capture Image" button for any link but the servers: off while
    // the browser is open and after it was left without a folder. A browse made for the
    // servers (their save folder) does not hold back a capture on the link chosen after them.
    bool captureGate() const { return m_captureGate; }

    // Caption for `folder`: its last name (the whole path for a root) and a space.
    static QString captionFor(const QString& folder);

signals:
    void captureButtonEnabled(bool enabled);
    void folderChanged(const QString& folder);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showFolder();

    Hooks m_hooks;
    QString m_folder;
    bool m_captureGate = true;
};
