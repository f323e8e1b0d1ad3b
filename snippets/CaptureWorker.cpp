/*
 * Builds a worker that runs `work` on the global thread pool and then queues `done` to the context
 * object's thread.
 */
#include "snippets/CaptureWorker.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <memory>

TCaptureWorker PoolCaptureWorker(QObject* context) {
  QPointer<QObject> target(context);
  return [target](std::function<void()> work, std::function<void()> done) {
    // Shared, so both lambdas hold the same callable.
    auto finish = std::make_shared<std::function<void()>>(std::move(done));
    QThreadPool::globalInstance()->start([target, work = std::move(work), finish] {
      work();
      if (target) QMetaObject::invokeMethod(target.data(), [finish] { (*finish)(); }, Qt::QueuedConnection);
    });
  };
}
