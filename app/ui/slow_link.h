#pragma once

#include <QString>

#include <chrono>

// What a wait says once it has lasted: the link is slow and the program is still waiting. A request
// ends only after 30 s of silence, and a bare spinner for that long reads as a program that hangs.
namespace slow_link {

// How long a wait shows its spinner alone before it says so: 5 s unless set otherwise (tests).
std::chrono::milliseconds noticeDelay();
void setNoticeDelay(std::chrono::milliseconds delay);

// The line shown under a spinner.
QString notice();

}
