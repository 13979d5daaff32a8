/* The contract between the tools and the event-log library: its file names,
 * its two exports, their arguments, calling convention and status values.
 * Plain C so that a library's author can include it as it stands. */
#ifndef VANTOR_CONTRACT_VANTORLIB_H_
#define VANTOR_CONTRACT_VANTORLIB_H_

#include <stdint.h>

/* Every argument in a 32-bit slot, pushed last to first, removed by the
 * callee: the system's standard convention for library entry points. */
#if defined(_WIN32) && !defined(_WIN64)
#define VANTOR_CALL __stdcall
#else
#define VANTOR_CALL
#endif

/* Bare file names, with no path, so that the system's usual library search
 * applies.  The console tools use the first, the window the second. */
#define VANTOR_LIBRARY_FILE "VANTORLIB.DLL"
#define VANTOR_LIBRARY_FILE_WINDOW "vantorlib.dll"

/* Exports are looked up by these exact, undecorated names. */
#define VANTOR_CREATE_SOURCE_EXPORT "CreateNewEventSource"
#define VANTOR_WRITE_RECORD_EXPORT "WriteJournalRecord"

/* Event type codes: the operating system's event-log entry types. */
#define VANTOR_TYPE_ERROR 1
#define VANTOR_TYPE_WARNING 2
#define VANTOR_TYPE_INFORMATION 4

/* Message numbers the tools pass. */
#define VANTOR_MESSAGE_MIN 1
#define VANTOR_MESSAGE_MAX 5

/* Library status: 0 is success, anything else a failure that callers show
 * in signed decimal and never interpret.  The bundled library returns the
 * Windows system error code that fits, the same numbers on every system:
 *   0    success
 *   3    path not found (the home folder's path leads through a file)
 *   4    too many open files
 *   5    access denied (the sources or the journal may not be written)
 *   8    not enough memory
 *   10   a setting of the library's environment names nothing it knows
 *   31   any other failure of the system
 *   87   invalid parameter (a source name, message number or type refused)
 *   112  not enough space on the disk (nothing of the record is kept)
 *   206  file name too long
 *   223  file too large
 *   1062 the log service (the journal, syslog) is not running
 *   1460 the log service took nothing for 10 seconds (its queue is full)
 *   4336 the record is larger than the log service takes
 * On Windows, 0 and 87 as above; otherwise the code the registry or event
 * log reported (GetLastError), 5 among them for a source that may not be
 * created, 122 when the DLL's own path is too long to record, and 31 for a
 * failure that came with no code. */
#define VANTOR_STATUS_OK 0

/* Strings are NUL-terminated, in the system's ANSI code page, owned by the
 * caller and valid for the call only.  They are not const: a caller may hand
 * over a temporary copy that the library is free to overwrite. */
typedef int32_t(VANTOR_CALL *CreateNewEventSourceFn)(char *source_name);
typedef int32_t(VANTOR_CALL *WriteJournalRecordFn)(char *source_name,
                                                     int32_t message_number,
                                                     int32_t event_type,
                                                     char *message_text);

#ifdef __cplusplus
extern "C" {
#endif

/* For a library's own translation units; the tools bind at run time and
 * never link against these. */
int32_t VANTOR_CALL CreateNewEventSource(char *source_name);
int32_t VANTOR_CALL WriteJournalRecord(char *source_name,
                                       int32_t message_number,
                                       int32_t event_type, char *message_text);

#ifdef __cplusplus
}
#endif

#endif /* VANTOR_CONTRACT_VANTORLIB_H_ */
