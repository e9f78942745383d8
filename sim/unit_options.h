#pragma once

#include "sim/generator_plant.h"
#include "sim/live_records.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace zvr::sim {

// Misbehaviour the simulated unit can be told to show; all of it can be switched while it runs.
struct Faults {
    bool silent = false;     // log every command, answer none
    int splitPieces = 0;     // > 1: each reply goes out in this many pieces...
    int pieceGapMs = 0;      // ...with this pause between them
    bool rejectAll = false;  // answer "?" to everything
    QStringList reject = {}; // answer "?" to the commands that start with one of these (any case)
    // The commands that start with one of these (any case) are carried out, but echoed up to
    // their "=" with garbledValue in place of the value: "Read cnt 8=" answered "Read cnt 8=1#00".
    QStringList garble = {};
    QString garbledValue = {};
    bool garbage = false;    // a few noise bytes before each reply
    bool noiseOnly = false;  // noise with a "?" in it, and a prompt, instead of every reply
    bool dropPrompt = false; // replies lack their final ">"
    int extraLatencyMs = 0;  // added to the response latency
    // >= 0: answer that many more commands (counted from start or the last setFaults, at the
    // right rate and not silenced), then send half of the next reply and hang up for good.
    int hangUpAfter = -1;
};

struct UnitOptions {
    int baud = 4800;     // the one rate the unit talks at
    bool pacing = false; // each character takes 10 bit times on the wire
    int latencyMs = 0;   // before a reply starts
    QString firmware = QStringLiteral("1.04.02");
    int revision = 0;       // two digits after the "." of the version field
    int sensingCurrent = 5; // 5 A (style N5) or 1 A (style N1)
    Faults faults;
    PlantConfig plant;                         // the generator and exciter behind the unit
    double noise = LiveRecords::kDefaultNoise; // relative noise on the readings; 0: exact
    int alarmBits = 0;                         // alarm bits of the alarm and mode word
    int switchWord = 100;                      // switch-state word of the metering record
    int spikeEvery = 0;                        // > 0: one reading spikes in every nth record
    QString linkPath; // when set, a symlink to the device made at start and removed at stop
};

// One received command: when it arrived (ms since start on the unit's clock, which runs with the
// test time scale), the rate the line was set to, the text.
struct LogEntry {
    qint64 elapsedMs = 0;
    int baud = 0;
    QString text;
};

} // namespace zvr::sim
