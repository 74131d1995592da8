#pragma once
// Optional log categories of the services layer, as bit flags.
//
// The services configuration decides which are on at start-up; until it has
// loaded, every category is off.

enum QVLogCategories : int {
  QVLogNone = 0,
  ResourceLoad = 1,
  Requests = 2,
  AdMediation = 4,
};

// The categories active in this run.
int ActiveLogCategories();
void SetActiveLogCategories(int flags);
inline bool IsLogCategoryOn(QVLogCategories c) { return (ActiveLogCategories() & c) != 0; }
