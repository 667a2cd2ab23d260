// The Add wizard's page ids: a page names where back and Next lead by id, without knowing the other pages.
#pragma once

namespace AddPageId {
inline constexpr int files = 1024;
inline constexpr int choice = 1025;
inline constexpr int folder = 1026;
inline constexpr int options = 1027;
} // namespace AddPageId
