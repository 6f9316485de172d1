/* The Health bridge's C interface: plain C values only, so that a platform component in any
 * language can stand behind it. Status codes: 0 or more success (for the string functions the
 * bytes written, without the NUL); 1 the request failed or was refused; -1 Health data is not
 * available; -2 a document could not be processed; -3 the caller's buffer was too small (the
 * text is cut at a byte count and NUL-terminated). After a failure, hk_copy_last_error gives
 * the message. Called from one thread at a time. */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

bool hk_is_available(void);
int32_t hk_request_authorization(void);
int32_t hk_read_profile_json(char* out_buf, int32_t out_len);
int32_t hk_save_workout_json(const char* json);
int32_t hk_copy_last_error(char* out_buf, int32_t out_len);

#ifdef __cplusplus
}
#endif
