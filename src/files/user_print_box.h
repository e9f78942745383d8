#pragma once

#include <QDialog>

#include <array>

class QLineEdit;

namespace zvr {

struct UserInfo;

// UserPrintBox ("User Information"): title, serial number and comments for the top of a report.
// OK keeps the three texts; Cancel keeps the ones entered before.
class UserPrintBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 54;

    explicit UserPrintBox(UserInfo& info, QWidget* parent = nullptr);

public slots:
    void accept() override;

private:
    UserInfo& info_;
    std::array<QLineEdit*, 3> boxes_{};
};

} // namespace zvr
