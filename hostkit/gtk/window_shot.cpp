// The window is asked to draw once more and read back from the screen after
// that drawing: a frame that the web view received earlier is then on the
// screen, where a picture taken at once may still show the one before.

#include "window_shot.h"

namespace hostkit {

namespace {

struct Shot {
  GtkWidget* window;  // held
  GdkFrameClock* clock;
  gulong handler = 0;
  std::string path;
  std::function<void(const std::string&)> done;
};

void on_after_paint(GdkFrameClock*, gpointer data) {
  auto* shot = static_cast<Shot*>(data);
  g_signal_handler_disconnect(shot->clock, shot->handler);
  std::string error;
  GdkWindow* gdk = gtk_widget_get_window(shot->window);
  GdkPixbuf* picture =
      gdk ? gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk), gdk_window_get_height(gdk)) : nullptr;
  GError* failure = nullptr;
  if (!picture) {
    error = "the window could not be read";
  } else if (!gdk_pixbuf_save(picture, shot->path.c_str(), "png", &failure, nullptr)) {
    error = failure ? failure->message : "the picture could not be saved";
  }
  if (failure) g_error_free(failure);
  if (picture) g_object_unref(picture);
  shot->done(error);
  g_object_unref(shot->window);
  delete shot;
}

}  // namespace

void save_window_shot(GtkWindow* window, const std::string& path, std::function<void(const std::string&)> done) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window));
  if (!clock) return done("the window is not shown");
  auto* shot = new Shot{GTK_WIDGET(g_object_ref(window)), clock, 0, path, std::move(done)};
  shot->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), shot);
  gtk_widget_queue_draw(GTK_WIDGET(window));
}

}  // namespace hostkit
