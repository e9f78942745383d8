#pragma once

#include <array>
#include <cstddef>

namespace zvr {

class SettingsStore;

// The four step tabs of the Analysis screen.
enum AnalysisTabIndex { AvrTab = 0, FcrTab = 1, VarTab = 2, PfTab = 3 };

// One tab's set-points in engineering units (V, A, % of rating, PF).
struct SetpointTab {
    double nominal = 0;
    double high = 0; // increment
    double low = 0;  // decrement
    int increasePercent = 0;
    int decreasePercent = 0;
    int maxIncreasePercent = 0;
    int maxDecreasePercent = 0;
    bool percentEnabled = true; // FCR: off while the nominal field current is 0
    double current = 0;         // the set-point last sent
    double meter = 0;           // the knob's value
    double lower = 0;           // entry and clamp limits
    double upper = 0;
    // The knob's scale.
    int knobMin = 0;
    int knobMax = 0;
    int knobMajorTick = 0;
    int knobMinorTick = 0;
};

// The set-point arithmetic of the Analysis screen, apart from its boxes so it can be checked on
// its own. Nominals come from the store (set 2, 6, 10, 14), limits from set 3/4 (whole volts),
// set 7/8 (hundredths of an ampere) and set 11/12 (tenths of a percent).
class AnalysisSetpoints {
public:
    static constexpr double kLeadLimit = -0.6;
    static constexpr double kLagLimit = 0.6;

    SetpointTab& tab(int t) { return tabs_[static_cast<std::size_t>(t)]; }
    const SetpointTab& tab(int t) const { return tabs_[static_cast<std::size_t>(t)]; }

    // Nominals from the store: AVR set 2 / 10, FCR set 6 / 100, VAR set 10 / 10, PF set 14 / 1000.
    void LoadNominals(const SettingsStore& store);
    void InitializeAVRScreen(const SettingsStore& store);
    void InitializeFCRScreen(const SettingsStore& store);
    void InitializeVARScreen(const SettingsStore& store);
    void InitializePFScreen();

    // The clamps each Process method applies before the boxes are filled.
    void ProcessAVR();
    void ProcessFCR();

    // A new increase or decrease percent typed on the AVR or FCR tab.
    void SetIncreasePercent(int t, int percent);
    void SetDecreasePercent(int t, int percent);
    // A new increment or decrement value typed on any tab (AVR/FCR recompute their percent).
    void SetHigh(int t, double value);
    void SetLow(int t, double value);

    // A PF inside the band between the lead limit (negative) and the lag limit (positive) moves to
    // the nearer edge with its own sign; any other value comes back unchanged.
    static double CheckPFRange(double pf, double leadLimit = kLeadLimit,
                               double lagLimit = kLagLimit);
    // Leading PFs at |p| - 0.5, lagging ones at 1.5 - p: leading 0.6 is 0.1, unity 0.5, lagging
    // 0.6 is 0.9. Increments step towards lagging, decrements towards leading.
    static double PFScale(double pf);
    static double PFFromScale(double s);
    // Accepts a typed increment (or decrement) PF when it lies within -1..-0.6 or 0.6..1 and
    // not on the leading (lagging) side of the nominal PF on the scale above.
    bool PFRangeCheck(double pf, bool increment) const;

    // Rated apparent power in kVA from cnf 10, 11, 14 and 15.
    static double RatedKVA(const SettingsStore& store);
    // kvar limits of the VAR tab: set 11 and set 12 in tenths of a percent of the rated kVA.
    static double KvarMin(const SettingsStore& store);
    static double KvarMax(const SettingsStore& store);

private:
    void initPercentTab(int t, int defaultPercent);
    std::array<SetpointTab, 4> tabs_{};
};

// CInt: nearest 16-bit integer, halves to even; 0 where that does not exist.
int CInt(double value);

} // namespace zvr
