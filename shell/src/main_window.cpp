/*
 * Builds the application window around a WebKit view and offers it to the page as window.* and
 * webview.* operations. Reads ask GTK and GDK directly or use the state kept in MainWindow; most
 * changes go through setters that record the wish and then push it out with apply_geometry or
 * apply_functions. Signals feed the state back: configure-event settles a requested size, realize
 * applies what needs a GDK window, and button presses are remembered for dragging. The registered
 * handlers capture this object or its raw window pointer, so both must be alive whenever the
 * bridge dispatches one of these operations.
 */
#include "main_window.h"

#include <algorithm>
#include <string>

#include "build_config.h"

namespace lx {

namespace {

using nlohmann::json;

json point_json(int x, int y) { return {{"x", x}, {"y", y}}; }
json size_json(int width, int height) { return {{"width", width}, {"height", height}}; }

// No monitor becomes JSON null, and so does a missing model name. The work area is the part of the
// monitor left free by panels and docks.
json monitor_json(GdkMonitor* monitor) {
  if (monitor == nullptr) return nullptr;
  GdkRectangle geometry;
  GdkRectangle work_area;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  const char* model = gdk_monitor_get_model(monitor);
  return {
      {"name", model != nullptr ? json(model) : json(nullptr)},
      {"position", point_json(geometry.x, geometry.y)},
      {"size", size_json(geometry.width, geometry.height)},
      {"workArea",
       {{"position", point_json(work_area.x, work_area.y)},
        {"size", size_json(work_area.width, work_area.height)}}},
      {"scaleFactor", gdk_monitor_get_scale_factor(monitor)},
  };
}

// Null when the display has no seat or the seat has no pointer, so callers must check.
GdkDevice* pointer_device(GtkWidget* widget) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  return seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
}

int positive_dimension(const json& args, const char* name) {
  const double value = number_arg(args, name);
  // Written as a negated range so that NaN is refused as well. The limits also keep the cast to
  // int in range; fractions are cut, so 800.9 becomes 800, while 0.5 is refused.
  if (!(value >= 1 && value <= 100000)) {
    throw std::invalid_argument(std::string(name) + " must be between 1 and 100000");
  }
  return static_cast<int>(value);
}

// Negative values are allowed because a monitor may lie left of or above the origin. Fractions are
// cut toward zero: -10.7 becomes -10.
int coordinate(const json& args, const char* name) {
  const double value = number_arg(args, name);
  if (!(value >= -1000000 && value <= 1000000)) {
    throw std::invalid_argument(std::string(name) + " must be between -1000000 and 1000000");
  }
  return static_cast<int>(value);
}

Size size_arg(const json& args) {
  // Braces evaluate left to right, so width is the one reported when both are bad.
  return {positive_dimension(args, "width"), positive_dimension(args, "height")};
}

// The state lives on the GDK window, which exists only once the widget is realized; before that
// every flag reads as false.
bool has_state(GtkWindow* window, GdkWindowState flag) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk_window != nullptr && (gdk_window_get_state(gdk_window) & flag) != 0;
}

// Dark if the application preference is set or the theme name ends in "-dark", as in
// "Adwaita-dark". Without settings, as when there is no default screen, the answer is light.
bool prefers_dark_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return false;
  gboolean prefer_dark = FALSE;
  gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme, nullptr);
  const bool dark_theme = theme != nullptr && g_str_has_suffix(theme, "-dark");
  // g_object_get hands out a copy of the string, which the caller has to free.
  g_free(theme);
  return prefer_dark || dark_theme;
}

}  // namespace

MainWindow::MainWindow(GtkApplication* app, WebKitWebView* view)
    : window_(GTK_WINDOW(gtk_application_window_new(app))), view_(view) {
  gtk_widget_set_name(GTK_WIDGET(window_), "main");
  gtk_window_set_role(window_, "main");
  gtk_window_set_title(window_, build::kWindowTitle);
  gtk_window_set_default_size(window_, kInitialSize.width, kInitialSize.height);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));  // the window itself stays hidden until asked

  // The handlers receive this object as their data, so the destructor has to disconnect them.
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "realize", G_CALLBACK(on_realize), this);
  // GObject sets window_ to null when the window is disposed of, which is how the destructor
  // learns that it is gone.
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

// Does not destroy the window. If the window is still there, its handlers are disconnected so that
// no signal reaches a dead object, and the weak pointer is removed because GObject would otherwise
// later write null into freed memory.
MainWindow::~MainWindow() {
  if (window_ == nullptr) return;  // already destroyed with the application
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

// Returns true only for the first call. Later calls still show the window again and bring it
// forward.
bool MainWindow::show() {
  const bool first = !shown_;
  shown_ = true;
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
  return first;
}

gboolean MainWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  // start_dragging needs the button and time of the press, and by then the event itself is gone.
  me->last_button_ = event->button;
  me->last_press_time_ = event->time;
  return FALSE;  // the page still gets the click
}

gboolean MainWindow::on_map(GtkWidget*, GdkEvent*, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  if (!me->mapped_once_) {
    // Set before the callback runs, so a map event raised from inside it cannot start it a second
    // time.
    me->mapped_once_ = true;
    if (me->on_first_map_) me->on_first_map_();
  }
  return FALSE;
}

gboolean MainWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  // Only the awaited size settles the request. With 1000x700 pending, an event for 800x600 leaves
  // it pending and one for 1000x700 clears it.
  if (me->pending_size_ && me->pending_size_->width == event->width &&
      me->pending_size_->height == event->height) {
    me->pending_size_.reset();
  }
  return FALSE;
}

// Changes to the resizable and maximizable flags made before the GDK window existed take effect
// here.
void MainWindow::on_realize(GtkWidget*, gpointer self) {
  static_cast<MainWindow*>(self)->apply_functions();
}

// A resize is only a request to the window manager, so GTK may still report the old size just
// after it. Preferring the pending size lets a setSize followed at once by center or innerSize
// work with the new one.
Size MainWindow::current_size() const {
  if (pending_size_) return *pending_size_;
  Size size{};
  gtk_window_get_size(window_, &size.width, &size.height);
  return size;
}

GdkMonitor* MainWindow::current_monitor() const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_))) {
    return gdk_display_get_monitor_at_window(display, gdk_window);
  }
  // Before the window is realized the primary monitor stands in, then the first one, since some
  // displays name no primary. The result can still be null when there are no monitors.
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  return primary != nullptr ? primary : gdk_display_get_monitor(display, 0);
}

// Builds the full set of limits from the fields each time. The hints replace the earlier ones, so
// a limit left out of the mask is lifted.
void MainWindow::apply_geometry() {
  GdkGeometry geometry{};
  int hints = 0;
  if (min_size_) {
    geometry.min_width = min_size_->width;
    geometry.min_height = min_size_->height;
    hints |= GDK_HINT_MIN_SIZE;
  }
  // A fixed size is expressed as equal minimum and maximum, and the minimum size still wins. With
  // a fixed size of 800x600 and a minimum of 1000x500, both limits become 1000x600.
  if (!resizable_) {
    const int width = std::max(fixed_size_.width, min_size_ ? min_size_->width : 1);
    const int height = std::max(fixed_size_.height, min_size_ ? min_size_->height : 1);
    geometry.min_width = geometry.max_width = width;
    geometry.min_height = geometry.max_height = height;
    hints |= GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

void MainWindow::apply_functions() {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  // Nothing is lost by returning: the flags are stored, and on_realize calls this again.
  if (gdk_window == nullptr) return;
  // GDK_FUNC_ALL plus other bits means "everything except those".
  int functions = GDK_FUNC_ALL;
  if (!resizable_) functions |= GDK_FUNC_RESIZE;
  // A window that cannot be resized loses the maximize function too. maximizable_ itself is
  // untouched, so making the window resizable again restores the function if it was allowed.
  if (!resizable_ || !maximizable_) functions |= GDK_FUNC_MAXIMIZE;
  gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(functions));
}

void MainWindow::set_size(Size size) {
  pending_size_ = size;
  fixed_size_ = size;
  // The limits must change before the resize: for a window that is not resizable, the old equal
  // minimum and maximum would hold it at its former size.
  apply_geometry();
  gtk_window_resize(window_, size.width, size.height);
}

void MainWindow::set_min_size(Size size) {
  min_size_ = size;
  apply_geometry();
}

void MainWindow::set_resizable(bool resizable) {
  // Repeating the same value must not recapture fixed_size_ for a window that is already fixed.
  if (resizable == resizable_) return;
  // Freezes the size in effect now. As current_size prefers a pending request, setSize followed by
  // setResizable(false) fixes the requested size and not the old one.
  if (!resizable) fixed_size_ = current_size();
  resizable_ = resizable;
  apply_geometry();
  apply_functions();
}

void MainWindow::set_maximizable(bool maximizable) {
  maximizable_ = maximizable;
  apply_functions();
}

void MainWindow::maximize() {
  if (!maximizable_) return;
  // A maximized window takes another size, so an unsettled request would make current_size report
  // a stale value.
  pending_size_.reset();
  gtk_window_maximize(window_);
}

void MainWindow::center() {
  GdkMonitor* monitor = current_monitor();
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  const Size size = current_size();
  // Centres within the work area, offset by the monitor's own origin. For an area at 0,30 of
  // 1920x1050 and a window of 1000x700, this moves it to 460,205. The max keeps a window larger
  // than the area at its top-left corner: a width of 2000 would give -40 and becomes 0.
  gtk_window_move(window_, area.x + std::max(0, (area.width - size.width) / 2),
                  area.y + std::max(0, (area.height - size.height) / 2));
}

// Hands the move over to the window manager, using the pointer's present position and the press
// recorded by on_button_press.
Outcome MainWindow::start_dragging() {
  GdkDevice* pointer = pointer_device(GTK_WIDGET(window_));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (pointer == nullptr || gdk_window == nullptr) {
    return Outcome::failure("window.startDragging: the window is not on screen");
  }
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkModifierType state{};
  gdk_device_get_state(pointer, gdk_window, nullptr, &state);
  constexpr int kButtonMasks = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;
  // The page asks after it has handled the press, so the button may already be up; a drag begun
  // then would have no release to end it.
  if ((state & kButtonMasks) == 0) {
    return Outcome::failure("window.startDragging: no mouse button is held");
  }
  gtk_window_begin_move_drag(window_, static_cast<gint>(last_button_), x, y, last_press_time_);
  return Outcome::success();
}

// Call once per bridge: a second call would register the same names again and throw.
void MainWindow::register_ops(Bridge& bridge) {
  register_reads(bridge);
  register_changes(bridge);
  register_surface_ops(bridge);
}

void MainWindow::register_reads(Bridge& bridge) {
  // The handlers below keep a plain copy of this pointer, valid only as long as the GTK window
  // exists.
  GtkWindow* w = window_;
  bridge.add_sync("window.list",
                  [](const json&) { return Outcome::success(json::array({"main"})); });
  bridge.add_sync("window.innerPosition", [w](const json&) {
    int x = 0;
    int y = 0;
    // The origin is that of the window's content in root coordinates. Without a GDK window, GTK's
    // own idea of the position is used.
    if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w))) {
      gdk_window_get_origin(gdk_window, &x, &y);
    } else {
      gtk_window_get_position(w, &x, &y);
    }
    return Outcome::success(point_json(x, y));
  });
  bridge.add_sync("window.outerPosition", [w](const json&) {
    GdkRectangle frame{};
    if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w))) {
      // Frame extents include the window manager's title bar and borders, which is what sets outer
      // apart from inner.
      gdk_window_get_frame_extents(gdk_window, &frame);
    } else {
      gtk_window_get_position(w, &frame.x, &frame.y);
    }
    return Outcome::success(point_json(frame.x, frame.y));
  });
  bridge.add_sync("window.innerSize", [this](const json&) {
    const Size size = current_size();
    return Outcome::success(size_json(size.width, size.height));
  });
  bridge.add_sync("window.outerSize", [this, w](const json&) {
    if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w))) {
      GdkRectangle frame{};
      gdk_window_get_frame_extents(gdk_window, &frame);
      return Outcome::success(size_json(frame.width, frame.height));
    }
    // No frame exists before realization, so the outer size equals the inner one.
    const Size size = current_size();
    return Outcome::success(size_json(size.width, size.height));
  });
  bridge.add_sync("window.scaleFactor", [w](const json&) {
    return Outcome::success(gtk_widget_get_scale_factor(GTK_WIDGET(w)));
  });
  bridge.add_sync("window.currentMonitor", [this](const json&) {
    return Outcome::success(monitor_json(current_monitor()));
  });
  bridge.add_sync("window.primaryMonitor", [w](const json&) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    // Same fallback as in current_monitor, for displays that name no primary.
    if (primary == nullptr) primary = gdk_display_get_monitor(display, 0);
    return Outcome::success(monitor_json(primary));
  });
  bridge.add_sync("window.availableMonitors", [w](const json&) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    json monitors = json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      monitors.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    }
    return Outcome::success(monitors);
  });
  bridge.add_sync("window.monitorFromPoint", [w](const json& args) {
    const int x = coordinate(args, "x");
    const int y = coordinate(args, "y");
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    // For a point outside every monitor, GDK answers with one close to it.
    return Outcome::success(monitor_json(gdk_display_get_monitor_at_point(display, x, y)));
  });
  bridge.add_sync("window.cursorPosition", [w](const json&) {
    GdkDevice* pointer = pointer_device(GTK_WIDGET(w));
    // Reported as a failure, since 0,0 would look like a real position.
    if (pointer == nullptr) return Outcome::failure("window.cursorPosition: no pointer");
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return Outcome::success(point_json(x, y));
  });
  bridge.add_sync("window.isAlwaysOnTop", [w](const json&) {
    return Outcome::success(has_state(w, GDK_WINDOW_STATE_ABOVE));
  });
  // gboolean is an int, so without the comparison the page would receive 1 or 0 in place of true
  // or false.
  bridge.add_sync("window.isClosable",
                  [w](const json&) { return Outcome::success(gtk_window_get_deletable(w) != 0); });
  bridge.add_sync("window.isDecorated",
                  [w](const json&) { return Outcome::success(gtk_window_get_decorated(w) != 0); });
  bridge.add_sync("window.isEnabled", [w](const json&) {
    return Outcome::success(gtk_widget_is_sensitive(GTK_WIDGET(w)) != 0);
  });
  bridge.add_sync("window.isFocused",
                  [w](const json&) { return Outcome::success(gtk_window_is_active(w) != 0); });
  bridge.add_sync("window.isFullscreen", [w](const json&) {
    return Outcome::success(has_state(w, GDK_WINDOW_STATE_FULLSCREEN));
  });
  // Reports the stored flag, whatever the window manager currently allows.
  bridge.add_sync("window.isMaximizable",
                  [this](const json&) { return Outcome::success(maximizable_); });
  bridge.add_sync("window.isMaximized",
                  [w](const json&) { return Outcome::success(gtk_window_is_maximized(w) != 0); });
  bridge.add_sync("window.isMinimizable", [](const json&) { return Outcome::success(true); });
  bridge.add_sync("window.isMinimized", [w](const json&) {
    return Outcome::success(has_state(w, GDK_WINDOW_STATE_ICONIFIED));
  });
  bridge.add_sync("window.isResizable",
                  [this](const json&) { return Outcome::success(resizable_); });
  bridge.add_sync("window.isVisible", [w](const json&) {
    return Outcome::success(gtk_widget_get_visible(GTK_WIDGET(w)) != 0);
  });
  bridge.add_sync("window.theme", [](const json&) {
    return Outcome::success(prefers_dark_theme() ? "dark" : "light");
  });
  bridge.add_sync("window.title", [w](const json&) {
    const char* title = gtk_window_get_title(w);
    return Outcome::success(title != nullptr ? title : "");
  });
  // window.activityName and window.sceneIdentifier belong to mobile systems: no handler, so they
  // answer "unsupported".
}

// These are the operations listed in kWindowChangeOps, so the bridge's switch can refuse them
// before any handler here runs. Success means the request was made; the window manager may apply
// it later or differently.
void MainWindow::register_changes(Bridge& bridge) {
  bridge.add_sync("window.show", [this](const json&) {
    show();
    return Outcome::success();
  });
  bridge.add_sync("window.center", [this](const json&) {
    center();
    return Outcome::success();
  });
  bridge.add_sync("window.setSize", [this](const json& args) {
    set_size(size_arg(args));
    return Outcome::success();
  });
  bridge.add_sync("window.setMinSize", [this](const json& args) {
    set_min_size(size_arg(args));
    return Outcome::success();
  });
  bridge.add_sync("window.setPosition", [this](const json& args) {
    // Bad coordinates throw before the move, and the bridge turns that into a failure.
    gtk_window_move(window_, coordinate(args, "x"), coordinate(args, "y"));
    return Outcome::success();
  });
  bridge.add_sync("window.setResizable", [this](const json& args) {
    set_resizable(bool_arg(args, "value"));
    return Outcome::success();
  });
  bridge.add_sync("window.setMaximizable", [this](const json& args) {
    set_maximizable(bool_arg(args, "value"));
    return Outcome::success();
  });
  // Also answers success when maximizing is not allowed and maximize() does nothing.
  bridge.add_sync("window.maximize", [this](const json&) {
    maximize();
    return Outcome::success();
  });
  bridge.add_sync("window.unmaximize", [this](const json&) {
    gtk_window_unmaximize(window_);
    return Outcome::success();
  });
  bridge.add_sync("window.toggleMaximize", [this](const json&) {
    if (gtk_window_is_maximized(window_)) {
      gtk_window_unmaximize(window_);
    } else {
      // Goes through maximize() so that the maximizable flag and the pending size are respected
      // here as well.
      maximize();
    }
    return Outcome::success();
  });
  bridge.add_sync("window.startDragging", [this](const json&) { return start_dragging(); });
}

void MainWindow::register_surface_ops(Bridge& bridge) {
  bridge.add_sync("webview.list",
                  [](const json&) { return Outcome::success(json::array({"main"})); });
  // The view is the window's only child and starts at its content origin, so the position is
  // constant.
  bridge.add_sync("webview.position",
                  [](const json&) { return Outcome::success(point_json(0, 0)); });
  bridge.add_sync("webview.size", [this](const json&) {
    GtkAllocation allocation{};
    gtk_widget_get_allocation(GTK_WIDGET(view_), &allocation);
    return Outcome::success(size_json(allocation.width, allocation.height));
  });
  bridge.add_sync("webview.toggleDevtools", [this](const json&) {
    // WebKit offers the inspector only with developer extras enabled, so this comes before the
    // toggle. The setting stays on afterwards.
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view_), TRUE);
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    // The inspector has a web view of its own only while it is open, which serves as the test.
    const bool open = webkit_web_inspector_get_web_view(inspector) != nullptr;
    if (open) {
      webkit_web_inspector_close(inspector);
    } else {
      webkit_web_inspector_show(inspector);
    }
    // Answers the new state: true when this call opened the inspector.
    return Outcome::success(!open);
  });
}

}  // namespace lx
