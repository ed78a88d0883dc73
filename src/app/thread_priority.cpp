#include "app/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void setMainThreadPriority(int priority) {
    static const int kNice[4] = {-10, -5, 0, 5};
    const int nice = priority >= 0 && priority < 4 ? kNice[priority] : 0;
    // On Linux a thread's id names it alone to setpriority.
    const id_t thread = id_t(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, thread, nice);
}
