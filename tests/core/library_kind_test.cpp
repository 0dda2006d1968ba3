/*
 * Checks that the core reports back the library kind last selected, for three kinds in turn.
 */
#include "core/library_kind.h"

#include <gtest/gtest.h>

namespace zunt {
namespace {

TEST(LibraryKind, EachBuildOfTheCoreCanBeSelected) {
  for (LibraryKind kind : {LibraryKind::Interface, LibraryKind::Graphics, LibraryKind::Service}) {
    CoreSetLibraryKind(kind);
    EXPECT_EQ(CoreLibraryKind(), kind);
  }
}

}  // namespace
}  // namespace zunt
