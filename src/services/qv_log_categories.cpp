/*
 * Holds the process-wide category mask; each set replaces it whole.
 */
#include "services/qv_log_categories.h"

namespace {
int g_activeLogCategories = QVLogNone;
}

int ActiveLogCategories() { return g_activeLogCategories; }

void SetActiveLogCategories(int flags) { g_activeLogCategories = flags; }
