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
    // The person can press the stop now: it is offered, the box is up, and the window that
    // paints it keeps every other input of the person away. Only then do the waits of an
    // exchange or a sequence let the person's input in.
    bool stopReachable() const { return visible_ && !stopText_.isEmpty() && stopGuarded_; }
    // A press of the stop not yet taken by the work it would stop.
    bool stopPending() const { return stopPending_; }

    void setCaption(const QString& caption);
    void setProgress(int value);
    void addProgress(int step) { setProgress(progress_ + step); }
    void setProgressMaximum(int maximum);
    void setProgressVisible(bool visible);
    void show();
    void hide();
    // Offering a stop (or withdrawing it) forgets a press that was not taken.
    void setStopText(const QString& text);
    // The person pressed the stop button. It only raises a flag: the work that runs looks at it
    // between two of its steps and asks before it stops, never inside the press itself, which
    // may come in the middle of an exchange. Ignored while no stop is offered.
    void requestStop();
    // The press, if there was one, taken: true once per press.
    bool takeStopRequest();
    // Set by the window that paints the box while it lets the person's input reach the stop
    // button and nothing else (see stopReachable).
    void setStopGuarded(bool guarded) { stopGuarded_ = guarded; }

signals:
    void changed();
    // A press of the stop: wakes a wait that has nothing else to wake it.
    void stopRequested();

private:
    QString caption_ = kDefaultCaption;
    int progress_ = 0;
    int progressMaximum_ = 100;
    bool progressVisible_ = false;
    bool visible_ = false;
    QString stopText_;
    bool stopPending_ = false;
    bool stopGuarded_ = false;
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
