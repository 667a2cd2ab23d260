# KESTRUNE_SANITIZE=ON builds every target with AddressSanitizer and UndefinedBehaviorSanitizer (scripts/test-sanitizers).
# The sanitizer runtimes cannot be linked statically, so the self-extractor stub is then linked dynamically and
# sanitized like the rest; only the release build makes the small static stub.
option(KESTRUNE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KESTRUNE_SANITIZE)
  set(KESTRUNE_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${KESTRUNE_SANITIZE_FLAGS})
  add_link_options(${KESTRUNE_SANITIZE_FLAGS})
endif()
