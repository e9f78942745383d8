/*
 * Supplies the layout test program's entry point through the shared test macro.
 */
#include "test_main.h"

ZVR_TEST_MAIN()
