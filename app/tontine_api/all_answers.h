#pragma once

#include "json.h"

#include <qcoro/qcorotask.h>

#include <vector>

// Waits for requests that are already under way (start them in the order they must leave), each to
// its end, so none is left running when another fails. Gives their answers in the same order, or the
// first failure once all have ended.
QCoro::Task<std::vector<Json>> allAnswers(std::vector<QCoro::Task<Json>> requests);
