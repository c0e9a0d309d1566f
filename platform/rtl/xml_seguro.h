// Parsing XML that comes from outside the program (a web answer, a file an
// administrator keeps) without letting the document reach anything else: a
// document with a DTD is refused, so no external entity is read and no entity
// expands without bound.
#pragma once

#include <Poco/AutoPtr.h>
#include <Poco/DOM/Document.h>

#include <stdexcept>
#include <string_view>

class EXmlRechazado : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The document. Raises EXmlRechazado for a document with a DTD or an entity
// declaration, and Poco's parse error for one that is not well-formed.
Poco::AutoPtr<Poco::XML::Document> ParseXmlSinDtd(std::string_view text);
