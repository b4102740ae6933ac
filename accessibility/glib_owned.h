// Ownership of the GLib objects this room holds: each is released by its own unref or free when
// its owner goes, on every path.
#pragma once

#include <gio/gio.h>
#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace accessibility {

template <auto Release>
struct ReleasedBy {
  template <typename T>
  void operator()(T* held) const {
    Release(held);
  }
};

template <typename T>
using Owned = std::unique_ptr<T, ReleasedBy<g_object_unref>>;  // any GObject
using OwnedError = std::unique_ptr<GError, ReleasedBy<g_error_free>>;
using OwnedVariant = std::unique_ptr<GVariant, ReleasedBy<g_variant_unref>>;
using OwnedLoop = std::unique_ptr<GMainLoop, ReleasedBy<g_main_loop_unref>>;
using OwnedSource = std::unique_ptr<GSource, ReleasedBy<g_source_unref>>;
using OwnedString = std::unique_ptr<gchar, ReleasedBy<g_free>>;

}  // namespace accessibility
