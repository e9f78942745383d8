#pragma once

class QWidget;

namespace zvr {

class Program;
class ScreenForm;

// Screen n (0..5) for the main window's screen table.
ScreenForm* CreateScreenForm(int n, Program& program, QWidget* parent = nullptr);

} // namespace zvr
