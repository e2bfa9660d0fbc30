#include "engine/error.hpp"

namespace zeran {

Error Error::wrap(std::string_view step, Error cause) {
  Error wrapped(std::string(step) + ": " + cause.message());
  wrapped.cause_ = std::make_shared<const Error>(std::move(cause));
  return wrapped;
}

const Error& Error::root() const {
  const Error* e = this;
  while (e->cause_) e = e->cause_.get();
  return *e;
}

}  // namespace zeran
