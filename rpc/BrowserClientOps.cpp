// The client's request writers, one per operation of the list whose client
// side is plain (rpc/RemoteOperations.h: quiet and traced): each sends one
// request, the operation's number with the session handle as context and the
// fields in the list's order.
#include "rpc/BrowserClient.h"

#define CV_CLIENT_WRITER_quiet(Name, ...)                            \
  void TBrowserClient::Name(CV_MAP(CV_FIELD_PARAM, __VA_ARGS__)) { \
    Request<op##Name>(CV_MAP(CV_FIELD_ARG, __VA_ARGS__));          \
  }
#define CV_CLIENT_WRITER_traced(Name, ...)                           \
  void TBrowserClient::Name(CV_MAP(CV_FIELD_PARAM, __VA_ARGS__)) { \
    TracedRequest<op##Name>(CV_MAP(CV_FIELD_ARG, __VA_ARGS__));    \
  }
// Written out in rpc/BrowserClient.cpp.
#define CV_CLIENT_WRITER_own(Name, ...)
#define CV_CLIENT_WRITER_message(Name, ...)
#define CV_CLIENT_WRITER_local(Name, ...)
#define CV_CLIENT_WRITER_hello(Name, ...)
#define CV_CLIENT_WRITER_close(Name, ...)
#define CV_CLIENT_WRITER(Number, Slot, Name, Form, ...) CV_CLIENT_WRITER_##Form(Name, __VA_ARGS__)

CV_REMOTE_OPERATIONS(CV_CLIENT_WRITER)
