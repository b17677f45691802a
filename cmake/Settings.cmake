# The program's two settings, fixed at build time.
set(SAVO_VODARIZ_BASE_URL "http://127.0.0.1:8765" CACHE STRING
    "Address of the tontine service: https, scheme and host only, no trailing slash (http only for a loopback host)")
set(SAVO_VODARIZ_KLASIO_URL "https://klasio.app" CACHE STRING "Address of the Klasio web site")
# Named on every receipt, beside the service it goes with: the reference service's demo company by
# default (its manager signs in as admin@savo-vodariz.test).
set(SAVO_VODARIZ_COMPANY_NAME "SAVO-VODARIZ Démo" CACHE STRING "Company named on receipts")
# The workstation's short name in the receipts' numbers (SV-<poste>-<year>-000123): letters and digits;
# empty, the computer's host name, shortened, is taken the first time and kept in the journal.
set(SAVO_VODARIZ_WORKSTATION "" CACHE STRING "Workstation short name in receipt numbers; empty: the host name")
# For a service that deduplicates writes on a key: the header's name (for example Idempotency-Key).
# Empty, no write carries a key and the requests are as they always were.
set(SAVO_VODARIZ_IDEMPOTENCY_HEADER "" CACHE STRING
    "Header carrying each money write's own key, for a service that deduplicates on it; empty: none")

if(NOT SAVO_VODARIZ_BASE_URL MATCHES "^https?://[^/]+$")
    message(FATAL_ERROR "SAVO_VODARIZ_BASE_URL must be a scheme and a host without path or trailing slash, "
                        "for example https://tontine.example.com (got '${SAVO_VODARIZ_BASE_URL}')")
endif()
if(SAVO_VODARIZ_BASE_URL MATCHES "^http://"
   AND NOT SAVO_VODARIZ_BASE_URL MATCHES "^http://(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])(:[0-9]+)?$")
    message(FATAL_ERROR "SAVO_VODARIZ_BASE_URL '${SAVO_VODARIZ_BASE_URL}' is plain http to a host that is not "
                        "loopback: sessions and passwords would travel in the clear. Use an https address.")
endif()
if(NOT SAVO_VODARIZ_IDEMPOTENCY_HEADER MATCHES "^[A-Za-z0-9-]*$")
    message(FATAL_ERROR "SAVO_VODARIZ_IDEMPOTENCY_HEADER must be a header name: letters, digits and dashes "
                        "(got '${SAVO_VODARIZ_IDEMPOTENCY_HEADER}')")
endif()
if(NOT SAVO_VODARIZ_WORKSTATION MATCHES "^[A-Za-z0-9]*$")
    message(FATAL_ERROR "SAVO_VODARIZ_WORKSTATION must be letters and digits (got '${SAVO_VODARIZ_WORKSTATION}')")
endif()
if(SAVO_VODARIZ_COMPANY_NAME STREQUAL "" OR SAVO_VODARIZ_COMPANY_NAME MATCHES "[\"\\]")
    message(FATAL_ERROR "SAVO_VODARIZ_COMPANY_NAME must be a name without quotes or backslashes")
endif()
if(NOT SAVO_VODARIZ_KLASIO_URL MATCHES "^https?://")
    message(FATAL_ERROR "SAVO_VODARIZ_KLASIO_URL must be an http or https address (got '${SAVO_VODARIZ_KLASIO_URL}')")
endif()
