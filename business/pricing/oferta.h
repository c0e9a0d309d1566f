// TOferta: an offer that applies to an article or a line; articles and lines own
// theirs. The offer kinds (discount, X-for-Y, volume) derive from it.
#pragma once

class TOferta {
 public:
  virtual ~TOferta() = default;
};
