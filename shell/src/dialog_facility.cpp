/*
 * Answers dialog.saveFile by carrying one heap-allocated SaveJob through three stages: the handler
 * checks the arguments and shows the dialog, on_response takes the user's choice and starts the
 * write, and on_written reports the result. The job travels as the callbacks' raw data pointer;
 * each callback takes it back into a unique_ptr and releases it only when another callback will
 * follow. A shared busy flag limits this to one job at a time.
 */
#include <gtk/gtk.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "desktop_facilities.h"
#include "save_file.h"

namespace lx {

namespace {

// One save in progress: from the dialog being shown to the file being written.
struct SaveJob {
  GtkFileChooserNative* dialog = nullptr;
  GBytes* bytes = nullptr;
  GFile* file = nullptr;
  Respond respond;
  std::shared_ptr<bool> busy;

  SaveJob() = default;
  SaveJob(const SaveJob&) = delete;
  SaveJob& operator=(const SaveJob&) = delete;
  // Clearing busy here reopens the operation on every way out, whether saved, cancelled or failed.
  ~SaveJob() {
    if (dialog != nullptr) g_object_unref(dialog);
    if (bytes != nullptr) g_bytes_unref(bytes);
    if (file != nullptr) g_object_unref(file);
    *busy = false;
  }
};

std::string failure_text(const char* reason) { return std::string(kSaveFailurePrefix) + reason; }

// A file without a local path is shown by its URI instead.
std::string display_path(GFile* file) {
  gchar* path = g_file_get_path(file);
  if (path == nullptr) path = g_file_get_uri(file);
  std::string result(path);
  g_free(path);
  return result;
}

void on_written(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<SaveJob> job(static_cast<SaveJob*>(data));
  GError* error = nullptr;
  if (g_file_replace_contents_finish(G_FILE(source), result, nullptr, &error) == FALSE) {
    job->respond(Outcome::failure(failure_text(error->message)));
    g_error_free(error);
    return;
  }
  job->respond(Outcome::success({{"path", display_path(job->file)}}));
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<SaveJob> job(static_cast<SaveJob*>(data));
  if (response != GTK_RESPONSE_ACCEPT) {
    // Cancelling is a success with a null value, so the page can tell it from an error.
    job->respond(Outcome::success(nullptr));
    return;
  }
  job->file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
  if (job->file == nullptr) {
    job->respond(Outcome::failure(failure_text("没有选择文件")));
    return;
  }
  // Written next to the target and renamed over it: an existing file is never left half-written.
  g_file_replace_contents_bytes_async(job->file, job->bytes, nullptr, FALSE, G_FILE_CREATE_NONE,
                                      nullptr, on_written, job.get());
  // The pending write now owns the job, and on_written will delete it.
  static_cast<void>(job.release());
}

// The user's download folder, when it exists.
const char* download_folder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return dir != nullptr && g_file_test(dir, G_FILE_TEST_IS_DIR) ? dir : nullptr;
}

}  // namespace

void register_dialog_facility(Bridge& bridge, GtkWindow* parent) {
  auto busy = std::make_shared<bool>(false);
  bridge.add("dialog.saveFile", [parent, busy](const nlohmann::json& args, Respond respond) {
    SaveFileRequest request;
    // Arguments are checked before busy, so a malformed request gets its own error even while a
    // dialog is open.
    try {
      request = parse_save_file_args(args);
    } catch (const std::invalid_argument& error) {
      respond(Outcome::failure(error.what()));
      return;
    }
    if (*busy) {
      respond(Outcome::failure(failure_text("另一个保存对话框尚未关闭")));
      return;
    }
    auto job = std::make_unique<SaveJob>();
    // Must be set before the job can be destroyed, because its destructor dereferences busy.
    job->busy = busy;
    *busy = true;
    job->respond = std::move(respond);
    // The data moves into a heap string that the GBytes deletes with its last reference, so it
    // outlives this handler without being copied again.
    auto* contents = new std::string(std::move(request.bytes));
    job->bytes = g_bytes_new_with_free_func(
        contents->data(), contents->size(),
        [](gpointer owned) { delete static_cast<std::string*>(owned); }, contents);

    job->dialog = gtk_file_chooser_native_new("保存文件", parent, GTK_FILE_CHOOSER_ACTION_SAVE,
                                              "保存", "取消");
    auto* chooser = GTK_FILE_CHOOSER(job->dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(job->dialog), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (const char* folder = download_folder())
      gtk_file_chooser_set_current_folder(chooser, folder);
    gtk_file_chooser_set_current_name(chooser, request.file_name.c_str());
    g_signal_connect(job->dialog, "response", G_CALLBACK(on_response), job.get());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(job->dialog));
    // From here the response callback owns the job.
    static_cast<void>(job.release());
  });
}

}  // namespace lx
