// The printf-style checking of a function's format string. Windows' own C
// library checks other formats; the program's text goes through the C99
// printf of the GNU tool chain there, so that is the format to check.
#pragma once

#if defined(__MINGW32__)
#define FILECLERK_PRINTF_FORMAT(string_at, first_at) __attribute__((format(gnu_printf, string_at, first_at)))
#else
#define FILECLERK_PRINTF_FORMAT(string_at, first_at) __attribute__((format(printf, string_at, first_at)))
#endif
