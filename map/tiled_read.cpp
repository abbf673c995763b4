// Reading Tiled maps: the first tile layer of a .tmj (JSON, by nlohmann-json) or .tmx (XML, by
// pugixml) map into the map. Layer data as CSV, a JSON array, XML tile elements, or base64 of
// little-endian 32-bit ids, uncompressed or zlib- or gzip-compressed (inflated by zlib); a finite
// map must be 128 x 128 cells, an infinite one's chunks must lie within 128 x 128. Ids count from
// the first tileset's firstgid; an empty cell (id 0) becomes tile 0.
//
// Every step is bounded by what 128 x 128 cells need: the file by tiledFileLimit, the nesting of
// JSON by jsonDepthLimit (checked while it is parsed) and of layer groups by the same, compressed
// data by the bytes its ids take (a quarter over, and 64 KiB), its inflated stream stopped one
// byte past them, and the chunks of an infinite map by the cells of the map. The map is written
// only when every cell has been taken, so a refusal leaves it as it was.
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "map/map.h"
#include "map/tiled.h"
#include "platform/files.h"

using json = nlohmann::json;

namespace {

const int jsonDepthLimit = 64;
const int cellCount = mapSide * mapSide;

// A refusal in the making: result 1 until a fault is found.
struct Cells {
  uint32_t gid[cellCount] = {};  // row-major, y * 128 + x
  bool infinite = false;
};

// ---- numbers -----------------------------------------------------------------------------------

// A decimal integer with an optional sign, within +-2^40; 0 when the text is anything else.
int ParseInteger(const char* s, int64_t* v) {
  if (!s) return 0;
  bool negative = *s == '-';
  if (negative) s++;
  if (!*s) return 0;
  int64_t n = 0;
  for (; *s; s++) {
    if (*s < '0' || *s > '9') return 0;
    n = n * 10 + (*s - '0');
    if (n > ((int64_t)1 << 40)) return 0;
  }
  *v = negative ? -n : n;
  return 1;
}

int JsonInteger(const json& obj, const char* key, int64_t* v) {
  auto it = obj.find(key);
  if (it == obj.end()) return 0;
  if (it->is_number_unsigned()) {
    uint64_t u = it->get<uint64_t>();
    if (u > ((uint64_t)1 << 40)) return 0;
    *v = (int64_t)u;
    return 1;
  }
  if (it->is_number_integer()) {
    int64_t i = it->get<int64_t>();
    if (i < -((int64_t)1 << 40)) return 0;
    *v = i;
    return 1;
  }
  return 0;
}

std::string JsonString(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// ---- layer data --------------------------------------------------------------------------------

// Ids as CSV: decimal numbers separated by commas, white space around them, an optional comma
// after the last.
Report ParseCsv(const char* s, uint32_t* ids, size_t count) {
  size_t n = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (space(*s)) s++;
  while (*s) {
    if (*s < '0' || *s > '9') return Refused(faultTiledData);
    uint64_t v = 0;
    while (*s >= '0' && *s <= '9') {
      v = v * 10 + (uint64_t)(*s++ - '0');
      if (v > 0xFFFFFFFFu) return Refused(faultTiledData);
    }
    if (n == count) return Refused(faultTiledData);
    ids[n++] = (uint32_t)v;
    while (space(*s)) s++;
    if (*s == ',') {
      s++;
      while (space(*s)) s++;
    } else if (*s) {
      return Refused(faultTiledData);
    }
  }
  return n == count ? Done() : Refused(faultTiledData);
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Base64 with white space anywhere and '=' padding at the end only.
int DecodeBase64(const char* s, std::vector<uint8_t>* out) {
  uint32_t acc = 0;
  int bits = 0;
  bool padded = false;
  for (; *s; s++) {
    char c = *s;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      padded = true;
      continue;
    }
    int v = Base64Value(c);
    if (v < 0 || padded) return 0;
    acc = (acc << 6) | (uint32_t)v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back((uint8_t)(acc >> bits));
    }
  }
  return 1;
}

enum { packNone, packZlib, packGzip };

// Inflates the compressed ids into exactly want bytes: a stream that gives more is stopped one
// byte past them and refused, one that ends short or broken is refused.
Report Inflate(const std::vector<uint8_t>& in, int pack, std::vector<uint8_t>* out, size_t want) {
  // Compressed data longer than the ids could take is refused before it is inflated.
  if (in.size() > want + want / 4 + 65536) return Refused(faultTiledTooMuchData);
  out->assign(want + 1, 0);
  z_stream z;
  memset(&z, 0, sizeof z);
  if (inflateInit2(&z, pack == packGzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) return Refused(faultNoMemory);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = (uInt)in.size();
  z.next_out = out->data();
  z.avail_out = (uInt)out->size();
  int status = Z_OK;
  while (status == Z_OK && z.avail_out > 0) status = inflate(&z, Z_NO_FLUSH);
  size_t got = out->size() - z.avail_out;
  inflateEnd(&z);
  if (got > want) return Refused(faultTiledTooMuchData);
  if (status != Z_STREAM_END || got != want) return Refused(faultTiledData);
  out->resize(want);
  return Done();
}

// Ids from base64 text of little-endian 32-bit words, compressed or not.
Report ParseBase64(const char* text, const std::string& compression, uint32_t* ids, size_t count) {
  int pack = compression.empty() ? packNone : compression == "zlib" ? packZlib : compression == "gzip" ? packGzip : -1;
  if (pack < 0) return Refused(faultTiledEncoding);
  std::vector<uint8_t> bytes;
  if (!DecodeBase64(text, &bytes)) return Refused(faultTiledData);
  size_t want = count * 4;
  if (pack != packNone) {
    std::vector<uint8_t> raw;
    Report r = Inflate(bytes, pack, &raw, want);
    if (r.result != 1) return r;
    bytes.swap(raw);
  }
  if (bytes.size() != want) return Refused(faultTiledData);
  for (size_t i = 0; i < count; i++)
    ids[i] = (uint32_t)bytes[4 * i] | (uint32_t)bytes[4 * i + 1] << 8 | (uint32_t)bytes[4 * i + 2] << 16 |
             (uint32_t)bytes[4 * i + 3] << 24;
  return Done();
}

// Places a block of ids, w x h from cell (x0, y0), into the cells.
void PlaceIds(Cells* cells, const uint32_t* ids, int x0, int y0, int w, int h) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) cells->gid[(y0 + y) * mapSide + x0 + x] = ids[y * w + x];
}

// A chunk's place: within the map, and the chunks together no more cells than the map has.
Report CheckChunk(int64_t x, int64_t y, int64_t w, int64_t h, int64_t* cellsTaken) {
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > mapSide || y + h > mapSide)
    return Refused(faultTiledChunkOutside);
  *cellsTaken += w * h;
  if (*cellsTaken > cellCount) return Refused(faultTiledData);
  return Done();
}

// ---- JSON --------------------------------------------------------------------------------------

// The document parser with the nesting held to jsonDepthLimit while it is parsed.
struct BoundedSax : nlohmann::detail::json_sax_dom_parser<json> {
  int depth = 0;
  bool tooDeep = false;
  explicit BoundedSax(json& root) : json_sax_dom_parser(root, false) {}
  bool Enter() {
    if (++depth <= jsonDepthLimit) return true;
    tooDeep = true;
    return false;
  }
  bool start_object(std::size_t n) { return Enter() && json_sax_dom_parser::start_object(n); }
  bool start_array(std::size_t n) { return Enter() && json_sax_dom_parser::start_array(n); }
  bool end_object() {
    depth--;
    return json_sax_dom_parser::end_object();
  }
  bool end_array() {
    depth--;
    return json_sax_dom_parser::end_array();
  }
};

// One block of JSON layer data (a layer's or a chunk's): an array of ids or a base64 string.
Report JsonIds(const json& holder, const json& layer, uint32_t* ids, size_t count) {
  auto data = holder.find("data");
  if (data == holder.end()) return Refused(faultTiledData);
  std::string encoding = JsonString(layer, "encoding");
  if (data->is_array()) {
    if (!(encoding.empty() || encoding == "csv")) return Refused(faultTiledData);
    if (data->size() != count) return Refused(faultTiledData);
    size_t i = 0;
    for (const json& v : *data) {
      if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0)) return Refused(faultTiledData);
      uint64_t u = v.get<uint64_t>();
      if (u > 0xFFFFFFFFu) return Refused(faultTiledData);
      ids[i++] = (uint32_t)u;
    }
    return Done();
  }
  if (data->is_string()) {
    if (encoding != "base64") return Refused(encoding.empty() || encoding == "csv" ? faultTiledData : faultTiledEncoding);
    return ParseBase64(data->get_ref<const std::string&>().c_str(), JsonString(layer, "compression"), ids, count);
  }
  return Refused(faultTiledData);
}

// The first tile layer among layers, depth first through groups; null when there is none.
const json* FirstJsonTileLayer(const json& layers, int depth) {
  if (!layers.is_array() || depth > jsonDepthLimit) return nullptr;
  for (const json& l : layers) {
    if (!l.is_object()) continue;
    std::string type = JsonString(l, "type");
    if (type == "tilelayer") return &l;
    if (type == "group")
      if (auto sub = l.find("layers"); sub != l.end())
        if (const json* found = FirstJsonTileLayer(*sub, depth + 1)) return found;
  }
  return nullptr;
}

Report JsonCells(const json& map, Cells* cells, std::vector<int64_t>* firstGids) {
  if (!map.is_object()) return Refused(faultTiledBroken);
  if (auto ts = map.find("tilesets"); ts != map.end() && ts->is_array())
    for (const json& t : *ts) {
      int64_t g;
      if (!t.is_object() || !JsonInteger(t, "firstgid", &g)) return Refused(faultTiledBroken);
      firstGids->push_back(g);
    }
  auto layers = map.find("layers");
  const json* layer = layers == map.end() ? nullptr : FirstJsonTileLayer(*layers, 0);
  if (!layer) return Refused(faultTiledNoLayer);
  auto infinite = map.find("infinite");
  cells->infinite = infinite != map.end() && infinite->is_boolean() && infinite->get<bool>();
  auto chunks = layer->find("chunks");
  if (cells->infinite && chunks != layer->end()) {
    if (!chunks->is_array()) return Refused(faultTiledData);
    int64_t taken = 0;
    std::vector<uint32_t> ids;
    for (const json& c : *chunks) {
      int64_t x, y, w, h;
      if (!c.is_object() || !JsonInteger(c, "x", &x) || !JsonInteger(c, "y", &y) || !JsonInteger(c, "width", &w) ||
          !JsonInteger(c, "height", &h))
        return Refused(faultTiledData);
      Report r = CheckChunk(x, y, w, h, &taken);
      if (r.result != 1) return r;
      ids.assign((size_t)(w * h), 0);
      r = JsonIds(c, *layer, ids.data(), ids.size());
      if (r.result != 1) return r;
      PlaceIds(cells, ids.data(), (int)x, (int)y, (int)w, (int)h);
    }
    return Done();
  }
  int64_t w = 0, h = 0, lw = mapSide, lh = mapSide;
  if (!JsonInteger(map, "width", &w) || !JsonInteger(map, "height", &h) || w != mapSide || h != mapSide)
    return Refused(faultTiledMapSize);
  if ((layer->contains("width") && (!JsonInteger(*layer, "width", &lw) || lw != mapSide)) ||
      (layer->contains("height") && (!JsonInteger(*layer, "height", &lh) || lh != mapSide)))
    return Refused(faultTiledMapSize);
  return JsonIds(*layer, *layer, cells->gid, cellCount);
}

Report ReadJson(const uint8_t* data, size_t size, Cells* cells, std::vector<int64_t>* firstGids) {
  json doc;
  BoundedSax sax(doc);
  bool ok = json::sax_parse(data, data + size, &sax, nlohmann::detail::input_format_t::json, true);
  if (sax.tooDeep) return Refused(faultTiledTooDeep);
  if (!ok || sax.is_errored()) return Refused(faultTiledBroken);
  return JsonCells(doc, cells, firstGids);
}

// ---- XML ---------------------------------------------------------------------------------------

int XmlInteger(const pugi::xml_node& n, const char* name, int64_t* v) {
  pugi::xml_attribute a = n.attribute(name);
  return a && ParseInteger(a.value(), v);
}

// One block of XML layer data: the text of a data or chunk element in the data's encoding, or
// its tile elements.
Report XmlIds(const pugi::xml_node& holder, const pugi::xml_node& data, uint32_t* ids, size_t count) {
  std::string encoding = data.attribute("encoding").value();
  std::string compression = data.attribute("compression").value();
  if (encoding == "csv") {
    if (!compression.empty()) return Refused(faultTiledEncoding);
    return ParseCsv(holder.child_value(), ids, count);
  }
  if (encoding == "base64") return ParseBase64(holder.child_value(), compression, ids, count);
  if (!encoding.empty()) return Refused(faultTiledEncoding);
  size_t n = 0;
  for (pugi::xml_node t = holder.child("tile"); t; t = t.next_sibling("tile")) {
    int64_t g = 0;
    if (t.attribute("gid") && (!XmlInteger(t, "gid", &g) || g < 0 || g > 0xFFFFFFFFll)) return Refused(faultTiledData);
    if (n == count) return Refused(faultTiledData);
    ids[n++] = (uint32_t)g;
  }
  return n == count ? Done() : Refused(faultTiledData);
}

pugi::xml_node FirstXmlTileLayer(const pugi::xml_node& parent, int depth) {
  if (depth > jsonDepthLimit) return pugi::xml_node();
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
    if (strcmp(n.name(), "layer") == 0) return n;
    if (strcmp(n.name(), "group") == 0)
      if (pugi::xml_node found = FirstXmlTileLayer(n, depth + 1)) return found;
  }
  return pugi::xml_node();
}

Report ReadXml(const uint8_t* data, size_t size, Cells* cells, std::vector<int64_t>* firstGids) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(data, size);
  if (!parsed) return Refused(faultTiledBroken);
  pugi::xml_node map = doc.document_element();
  if (strcmp(map.name(), "map") != 0) return Refused(faultTiledBroken);
  for (pugi::xml_node t = map.child("tileset"); t; t = t.next_sibling("tileset")) {
    int64_t g;
    if (!XmlInteger(t, "firstgid", &g)) return Refused(faultTiledBroken);
    firstGids->push_back(g);
  }
  pugi::xml_node layer = FirstXmlTileLayer(map, 0);
  if (!layer) return Refused(faultTiledNoLayer);
  pugi::xml_node dataNode = layer.child("data");
  if (!dataNode) return Refused(faultTiledData);
  cells->infinite = strcmp(map.attribute("infinite").value(), "1") == 0;
  if (cells->infinite && dataNode.child("chunk")) {
    int64_t taken = 0;
    std::vector<uint32_t> ids;
    for (pugi::xml_node c = dataNode.child("chunk"); c; c = c.next_sibling("chunk")) {
      int64_t x, y, w, h;
      if (!XmlInteger(c, "x", &x) || !XmlInteger(c, "y", &y) || !XmlInteger(c, "width", &w) ||
          !XmlInteger(c, "height", &h))
        return Refused(faultTiledData);
      Report r = CheckChunk(x, y, w, h, &taken);
      if (r.result != 1) return r;
      ids.assign((size_t)(w * h), 0);
      r = XmlIds(c, dataNode, ids.data(), ids.size());
      if (r.result != 1) return r;
      PlaceIds(cells, ids.data(), (int)x, (int)y, (int)w, (int)h);
    }
    return Done();
  }
  int64_t w = 0, h = 0, lw = mapSide, lh = mapSide;
  if (!XmlInteger(map, "width", &w) || !XmlInteger(map, "height", &h) || w != mapSide || h != mapSide)
    return Refused(faultTiledMapSize);
  if ((layer.attribute("width") && (!XmlInteger(layer, "width", &lw) || lw != mapSide)) ||
      (layer.attribute("height") && (!XmlInteger(layer, "height", &lh) || lh != mapSide)))
    return Refused(faultTiledMapSize);
  return XmlIds(dataNode, dataNode, cells->gid, cellCount);
}

// ---- ids to tiles ------------------------------------------------------------------------------

// The flags Tiled keeps in an id's top bits: flipped horizontally, vertically, diagonally, and
// the hexagonal rotation.
const uint32_t flipBits = 0xF0000000u;

// Turns the ids into tiles, refusing at the first cell, row by row, that holds a flipped or
// rotated tile, one of no tileset or another than the first, or one past the sheet's 256.
Report CellsToTiles(const Cells& cells, const std::vector<int64_t>& firstGids, uint8_t* tiles) {
  int64_t first = firstGids.empty() ? -1 : firstGids[0];
  int64_t next = INT64_MAX;  // the firstgid of the tileset after the first
  for (size_t i = 1; i < firstGids.size(); i++)
    if (firstGids[i] > first && firstGids[i] < next) next = firstGids[i];
  for (int y = 0; y < mapSide; y++)
    for (int x = 0; x < mapSide; x++) {
      uint32_t gid = cells.gid[y * mapSide + x];
      int tile = 0;
      if (gid != 0) {
        if (gid & flipBits) return RefusedAt(faultTiledFlipped, x, y);
        if (first < 0 || gid < first || gid >= next) return RefusedAt(faultTiledOtherTileset, x, y);
        int64_t id = gid - first;
        if (id >= 256) return RefusedAt(faultTiledPastSheet, x, y);
        tile = TiledTileOf((int)id);
      }
      tiles[y * mapSide + x] = (uint8_t)tile;
    }
  return Done();
}

}  // namespace

Report ReadTiledBytes(const uint8_t* data, size_t size, int kind) {
  if (size > tiledFileLimit) return Refused(faultTooLarge);
  try {
    std::unique_ptr<Cells> cells(new Cells);
    std::vector<int64_t> firstGids;
    Report r = kind == tiledXml ? ReadXml(data, size, cells.get(), &firstGids) : ReadJson(data, size, cells.get(), &firstGids);
    uint8_t tiles[cellCount];
    if (r.result == 1) r = CellsToTiles(*cells, firstGids, tiles);
    if (r.result != 1) return r;
    for (int y = 0; y < mapSide; y++)
      for (int x = 0; x < mapSide; x++) MapCell(x, y) = tiles[y * mapSide + x];
    return Done();
  } catch (const std::bad_alloc&) {
    return Refused(faultNoMemory);
  } catch (...) {
    return Refused(faultTiledBroken);
  }
}

Report ReadTiledMap(const char* path) {
  uint8_t* data = nullptr;
  size_t size = 0;
  int got = ReadFileBlock(path, tiledFileLimit, &data, &size);
  if (got == -1) return Refused(faultTooLarge);
  if (got != 1) return Refused(faultOpen, errno);
  Report r = ReadTiledBytes(data, size, TiledMapKind(path) == tiledXml ? tiledXml : tiledJson);
  free(data);
  return r;
}

Report ReadMapAs(const char* path) {
  return TiledMapKind(path) != tiledNone ? ReadTiledMap(path) : ReadMapFile(path);
}
