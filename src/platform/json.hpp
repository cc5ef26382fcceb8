// The one way this program includes the JSON library. A const value's
// operator[] with a key that is absent reads past the object (an assertion
// only in debug builds), and server answers lack keys all the time, so that
// lookup is deleted here: read through find, value, contains or the lenient
// accessors (desk/ui/jsonx.hpp) instead. The sources' check in tests/ keeps
// every file going through this header. The program's libraries are built
// with QV_JSON_STRICT; tests, which index answers they just checked, are not.
#pragma once
#include <nlohmann/json.hpp>

#ifdef QV_JSON_STRICT
template <>
const nlohmann::json& nlohmann::json::operator[](const typename nlohmann::json::object_t::key_type& key) const = delete;
#endif
