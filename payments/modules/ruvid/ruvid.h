/* The client object of the mobile payment server, as a host sees it: getMobile gives the one object
 * of the process, whose first field is its table of members. Every member takes the object first.
 * Texts are UTF-16; amounts are currency values in ten-thousandths. */
#ifndef TILLON_RUVID_H
#define TILLON_RUVID_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRuvidMobile CRuvidMobile;

typedef struct TRuvidMembers {
  int32_t (*GetVersion)(CRuvidMobile* self); /* 9 */
  const char16_t* (*GetPaymentPortName)(CRuvidMobile* self);
  /* The result byte of the server's answer (0 to 255), or a negative code. */
  int32_t (*SendPayment)(CRuvidMobile* self, const int64_t* amount_a, const int64_t* amount_b,
                         const char16_t* text1, const char16_t* text2, const char16_t* text20, int32_t kind);
  /* The code's length, 14. The code is copied when `size` holds it, and terminated when there is
   * room for the terminator too. */
  int32_t (*GenerateCode)(CRuvidMobile* self, char16_t* buffer, int32_t size);
  int32_t (*QueryPayment)(CRuvidMobile* self, const char16_t* text20);
  void (*SetServer)(CRuvidMobile* self, const char16_t* host, int32_t port);
  /* 1, or -178 when the file cannot be opened. */
  int32_t (*LoadSettings)(CRuvidMobile* self, const char16_t* path);
  /* Bit 0 of `flags`: free the object; the next getMobile makes a new one. */
  void (*Destroy)(CRuvidMobile* self, int32_t flags);
} TRuvidMembers;

struct CRuvidMobile {
  const TRuvidMembers* members;
};

typedef CRuvidMobile*(TGetMobileFn)(void);

#ifdef __cplusplus
}
#endif

#endif
