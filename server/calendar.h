#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Calendar dates as the service writes them: "YYYY-MM-DD" for days and "YYYY-MM-DDTHH:MM:SS"
// (local time, no zone) for moments.
namespace calendar {

// True for a real day written exactly as "YYYY-MM-DD" (so "2024-02-30" is refused).
bool isValidDate(std::string_view text);

std::string todayLocal();
std::string nowLocalDateTime();

// Days since 1970-01-01 and back, proleptic Gregorian calendar.
std::int64_t daysFromCivil(int year, int month, int day);
std::string dateFromDays(std::int64_t days);
std::int64_t daysFromDate(std::string_view date); // the text must be a valid date

} // namespace calendar
