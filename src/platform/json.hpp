// The one way this program includes the JSON library. A const value's
// operator[] with a key that is absent reads past the object (an assertion
// only in debug builds), and server answers lack keys all the time, so that
// lookup is deleted here: read through find, value, contains or the lenient
// accessors (platform/json_loose.hpp) instead. The sources' check in tests/ keeps
// every file going through this header. The program's libraries are built
// with QV_JSON_STRICT; tests, which index answers they just checked, are not.
#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

#ifdef QV_JSON_STRICT
template <>
const nlohmann::json& nlohmann::json::operator[](const typename nlohmann::json::object_t::key_type& key) const = delete;
// The same lookup by a string_view key goes through a template of its own.
template <>
template <>
const nlohmann::json& nlohmann::json::operator[]<std::string_view&, 0>(std::string_view& key) const = delete;
template <>
template <>
const nlohmann::json& nlohmann::json::operator[]<const std::string_view&, 0>(const std::string_view& key) const = delete;
template <>
template <>
const nlohmann::json& nlohmann::json::operator[]<std::string_view, 0>(std::string_view&& key) const = delete;
#endif
