#pragma once

#include "common/vb_bool.h"

#include <QChar>
#include <QLocale>
#include <QString>

#include <array>

namespace zvr {

// Program-wide state that is neither the link's nor the store's: who is logged on, what the unit
// said about itself, which screen is shown, and the flags the polling loops share. Created once
// at start and passed by reference.
struct ProgramState {
    // Application password.
    QString AccessLevel;     // "GLOBAL", "Input Error", "Cancel", "READ ONLY" or empty
    QString EnteredPassword; // typed at the last logon or set by the last change
    VbBool FactoryMode;

    // The unit, as the connection found it.
    // Elements 1..4: "Style Number", firmware "x.xx.xx", "DSP", "Boot" (element 0 unused).
    std::array<QString, 5> VersionInfo;
    qint16 NewerFirmware = 0;

    // Screens: 0 System configuration, 1 Setting adjustments, 2 Control gains, 3 Analysis,
    // 4 Protection, 5 Metering.
    qint16 CurrentScreen = 0;
    qint16 ScreenNumber = 0;
    qint16 FieldIndex = 0;
    QChar DecimalSeparator = QLatin1Char('.');
    // The locale typed numbers are read under when the separator is ",". Set both through
    // Program::SetNumberConventions so the fields and the transfers always agree.
    QLocale Locale = QLocale::system();

    // Polling loops (metering and step response).
    VbBool MeteringActive;
    VbBool AnalysisMeteringActive;
    VbBool AnalysisScreenOpen;
    int PollCount = 0;
    // The display texts of the last metering record (element 19 is the alarm word, which the
    // step-response acquisition writes too) and the failed records in a row of either loop.
    std::array<QString, 21> MeterText;
    qint16 NoDataCount = 0;

    // The device of the built-in simulated unit (zvr100 --simulator), empty when none runs: the
    // firmware upload's stand-in loader serves only it.
    QString SimulatedDevice;

    // Communications form shown for the firmware upload: only records the chosen port.
    VbBool PortSelect;
    VbBool PortSelectCancelled;
};

} // namespace zvr
