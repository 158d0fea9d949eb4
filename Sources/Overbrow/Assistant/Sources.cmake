# The address that OpenRouter's opt-in attribution names as "HTTP-Referer": the product's web
# address, given when the product is built. Empty unless a build sets it.
set(OVERBROW_ASSISTANT_REFERER "" CACHE STRING "Value of the assistant's HTTP-Referer attribution")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/AssistantProviderCatalog.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS "OVERBROW_ASSISTANT_REFERER=\"${OVERBROW_ASSISTANT_REFERER}\"")
