/*
 * Gives typed access to the Category elements of an XML document, with the DOM as the single store
 * of data. The collection looks the elements up again on each call, so counts and indexes follow
 * the tree's present state. A category holds a plain element pointer, and the collection and its
 * categories share one holder of the document, which keeps the tree behind those pointers alive.
 * Loading reads the text, parses it and hands the document to the collection.
 */
#include "desktop/categorias_informe.h"

#include <Poco/DOM/NodeList.h>
#include <Poco/DOM/Text.h>

#include <stdexcept>

#include "platform/os/small_file.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/xml_seguro.h"

namespace {

const std::string kCategoria = "Category";

// The "Category" children of the document element, in document order.
std::vector<Poco::XML::Element*> Categorias(Poco::XML::Element* raiz) {
  std::vector<Poco::XML::Element*> out;
  if (raiz == nullptr) return out;
  for (Poco::XML::Node* n = raiz->firstChild(); n != nullptr; n = n->nextSibling())
    if (n->nodeType() == Poco::XML::Node::ELEMENT_NODE && n->nodeName() == kCategoria)
      out.push_back(static_cast<Poco::XML::Element*>(n));
  return out;
}

}  // namespace

std::string TXMLCategoryType::Leer(const std::string& hijo) const {
  Poco::XML::Element* e = FElemento->getChildElement(hijo);
  // An absent child and an empty one both end as an empty string, so they raise the same error
  // below.
  const std::string texto = e == nullptr ? std::string() : e->innerText();
  if (texto.empty()) throw EConvertError("La categoría no tiene valor en " + hijo);
  return texto;
}

void TXMLCategoryType::Escribir(const std::string& hijo, const std::string& valor) {
  Poco::XML::Document* documento = FElemento->ownerDocument();
  Poco::XML::Element* e = FElemento->getChildElement(hijo);
  if (e == nullptr) {
    Poco::AutoPtr<Poco::XML::Element> nuevo = documento->createElement(hijo);
    // The tree takes its own reference on append, so e stays valid after nuevo releases the one
    // from createElement.
    e = static_cast<Poco::XML::Element*>(FElemento->appendChild(nuevo));
  }
  while (e->firstChild() != nullptr) e->removeChild(e->firstChild());
  // The old children are gone by now; otherwise innerText would return old and new text joined.
  Poco::AutoPtr<Poco::XML::Text> texto = documento->createTextNode(valor);
  e->appendChild(texto);
}

std::int32_t TXMLCategoryType::Order() const { return StrToInt(Leer("Order")); }

TXMLRptCategoriesType::TXMLRptCategoriesType(Poco::AutoPtr<Poco::XML::Document> documento)
    : FDocumento(std::make_shared<Poco::AutoPtr<Poco::XML::Document>>(std::move(documento))) {}

std::int32_t TXMLRptCategoriesType::Count() const { return static_cast<std::int32_t>(Categorias(Node()).size()); }

Poco::XML::Element* TXMLRptCategoriesType::Elemento(std::int32_t index) const {
  const std::vector<Poco::XML::Element*> todas = Categorias(Node());
  if (index < 0 || static_cast<std::size_t>(index) >= todas.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return todas[static_cast<std::size_t>(index)];
}

IXMLCategoryType TXMLRptCategoriesType::Category(std::int32_t index) const {
  return IXMLCategoryType(new TXMLCategoryType(FDocumento, Elemento(index)));
}

IXMLCategoryType TXMLRptCategoriesType::Add() { return Insert(Count()); }

IXMLCategoryType TXMLRptCategoriesType::Insert(std::int32_t index) {
  // With two categories, 2 appends, because insertBefore with a null reference adds at the end; 0
  // goes before the first; 3 raises in Elemento before anything is created.
  Poco::XML::Element* antes = index == Count() ? nullptr : Elemento(index);
  Poco::AutoPtr<Poco::XML::Element> nuevo = (*FDocumento)->createElement(kCategoria);
  auto* insertado = static_cast<Poco::XML::Element*>(Node()->insertBefore(nuevo, antes));
  return IXMLCategoryType(new TXMLCategoryType(FDocumento, insertado));
}

IXMLRptCategoriesType LoadRptCategories(const std::string& fileName) {
  int error = 0;
  const std::optional<std::string> texto = ReadSmallFile(fileName, &error);
  if (!texto) throw std::system_error(error, std::generic_category(), "No se puede leer " + fileName);
  return std::make_shared<TXMLRptCategoriesType>(ParseXmlSinDtd(*texto));
}
