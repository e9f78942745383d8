#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace zvr {

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry };

// The wait box's state. Logic sets it; the program's wait form paints it and a test reads it.
class WaitBoxState : public QObject {
    Q_OBJECT
public:
    static inline const QString kDefaultCaption = QStringLiteral("Reading from ZVR-100");

    QString caption() const { return caption_; }
    int progress() const { return progress_; }
    int progressMaximum() const { return progressMaximum_; }
    bool progressVisible() const { return progressVisible_; }
    bool isVisible() const { return visible_; }
    // The text of the box's stop button; empty when what runs cannot be stopped.
    QString stopText() const { return stopText_; }

    void setCaption(const QString& caption);
    void setProgress(int value);
    void addProgress(int step) { setProgress(progress_ + step); }
    void setProgressMaximum(int maximum);
    void setProgressVisible(bool visible);
    void show();
    void hide();
    void setStopText(const QString& text);
    // The person pressed the stop button; whoever runs the work decides what that means.
    void requestStop() { emit stopRequested(); }

signals:
    void changed();
    void stopRequested();

private:
    QString caption_ = kDefaultCaption;
    int progress_ = 0;
    int progressMaximum_ = 100;
    bool progressVisible_ = false;
    bool visible_ = false;
    QString stopText_;
};

// Everything logic says to, or asks of, the person goes through here. The program answers with
// Qt dialogs; tests answer from a script and record every text and title.
class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // defaultButton: 0 first, 1 second, 2 third button of the set.
    virtual MsgAnswer messageBox(const QString& text, const QString& title,
                                 MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok,
                                 int defaultButton = 0) = 0;
    // std::nullopt when the person cancels.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText = {}) = 0;
    // Empty when the person cancels.
    virtual QString openFileName(const QString& title, const QString& directory,
                                 const QString& filter) = 0;
    virtual QString saveFileName(const QString& title, const QString& directory,
                                 const QString& filter) = 0;

    virtual void setBusyPointer(bool busy) = 0;
    virtual bool busyPointer() const = 0;
    virtual void beep() = 0;

    WaitBoxState& waitBox() { return waitBox_; }
    const WaitBoxState& waitBox() const { return waitBox_; }

private:
    WaitBoxState waitBox_;
};

} // namespace zvr
