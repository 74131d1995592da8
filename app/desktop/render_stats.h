#pragma once
// What a frame of the renderer cost: the figures of the F3 overlay and of the
// render benchmark.
#include <ctime>

struct RenderStats {
  int drawCalls = 0;       // scene draw calls of the frame (the UI's are added by whoever draws it)
  int instances = 0;       // shapes submitted
  int culled = 0;          // shapes outside the view, not submitted
  int simplified = 0;      // shapes drawn with the far (low-poly) mesh
  bool listRebuilt = false;  // the list of renderers was read again (one was enabled or disabled)
  double cpuMs = 0.0;      // the renderer's own work on this thread, draw calls excluded
  double drawMs = 0.0;     // inside the draw calls: the driver, and a software rasteriser's vertex stage
};

// CPU time of the calling thread in milliseconds: what this thread did, whatever
// other threads (a software rasteriser's workers) ran on the same core meanwhile.
inline double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}
