#pragma once
// CRecordSet: the rows of a query, copied out of the database when the query
// runs, so a set never holds a statement or a lock.

#include <cstdint>
#include <string>
#include <vector>

#include "DataBase/AbstractRecordSet.h"

class SqlStatement;

class CRecordSet : public CAbstractRecordSet {
public:
    // What made the set; ReadWord takes only word sets.
    enum Kind { kPlain, kWords };

    explicit CRecordSet(Kind kind = kPlain) : m_kind(kind) {}

    Kind GetKind() const { return m_kind; }
    // Appends every row the statement still gives.
    void AppendRows(SqlStatement& statement);
    // Makes room for about rows more rows of columns values each, so that
    // a large set is written once rather than copied as it grows.
    void Reserve(size_t rows, int columns);
    void Reverse();

    int64_t GetCount() override;
    int GetBlob(int column, BYTE* buffer, DWORD& size) override;
    int GetInt64(int column, int64_t& value) override;
    int GetInt(int column, int& value) override;
    int GetText(int column, CBasicString& text) override;
    int IsEOF() override;
    int MoveNext() override;

private:
    // One value: a number, or the place of a text (UTF-8, as SQLite gives
    // it) in m_texts or of a blob in m_bytes.
    struct Cell {
        enum Type : uint8_t { kNull, kNumber, kText, kBlob };
        int64_t number = 0;  // the number, or the offset of the text or blob
        uint32_t length = 0; // bytes of a text or blob (SQLite's are shorter)
        Type type = kNull;
    };
    struct Row {
        size_t first; // its first cell in m_cells
        int columns;
    };

    // The value at column of the current row, or the failure code.
    int GetCell(int column, const Cell*& cell) const;

    Kind m_kind;
    // Every row's values kept together, so that a set of many rows takes a
    // few large blocks rather than blocks for each row and each text, and
    // gives them back whole when it is released.
    std::vector<Row> m_rows;
    std::vector<Cell> m_cells;
    std::string m_texts;
    std::vector<BYTE> m_bytes;
    size_t m_position = 0;
};
