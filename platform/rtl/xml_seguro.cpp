/*
 * Parses a text into a Poco DOM document and refuses a DTD twice: in the raw bytes before parsing
 * and in the parsed document, with external entities switched off in between.
 */
#include "platform/rtl/xml_seguro.h"

#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/DocumentType.h>
#include <Poco/SAX/InputSource.h>
#include <Poco/SAX/XMLReader.h>

#include <sstream>
#include <string>

Poco::AutoPtr<Poco::XML::Document> ParseXmlSinDtd(std::string_view text) {
  // A plain search, so these words inside a comment or a CDATA section refuse the document too.
  if (text.find("<!DOCTYPE") != std::string_view::npos || text.find("<!ENTITY") != std::string_view::npos)
    throw EXmlRechazado("XML document with a DTD refused");
  Poco::XML::DOMParser parser;
  parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
  parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
  std::istringstream entrada{std::string(text)};
  Poco::XML::InputSource fuente(entrada);
  Poco::AutoPtr<Poco::XML::Document> documento = parser.parse(&fuente);
  // Catches a doctype the byte search does not match, as in a UTF-16 text.
  if (documento->doctype() != nullptr) throw EXmlRechazado("XML document with a DTD refused");
  return documento;
}
