#pragma once

#include "sim/simulated_unit.h"

#include <QByteArray>
#include <QSerialPort>

#include <memory>

namespace zvr::test {

// A simulated unit for one test and a plain QSerialPort on its device, for tests that talk to
// the unit without the program's link layer. The port closes before the unit stops.
struct SimFixture {
    std::unique_ptr<sim::SimulatedUnit> unit;
    QSerialPort port;

    // Starts the unit and opens the port at portBaud; false, with a warning, when either fails.
    bool start(const sim::UnitOptions& options = {}, int portBaud = 4800);
    // Everything read until mark has arrived, timeoutMs has passed or the port failed.
    QByteArray readUntil(const QByteArray& mark, int timeoutMs = 2000);
    // Sends command and CR, then reads up to the prompt.
    QByteArray exchange(const QByteArray& command, int timeoutMs = 2000);
};

} // namespace zvr::test
