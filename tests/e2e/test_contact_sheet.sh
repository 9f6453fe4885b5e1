# The contact sheet docs/sprites.png shows the built-in pictures as they are
# compiled in: the tool writes a fresh sheet, which must equal the committed
# one byte for byte (the writer is deterministic), and the fresh sheet must
# decode as a PNG of the right size. Regenerate with:
#   contact_sheet docs/sprites.png
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
e2e_init contact_sheet

TOOL="$POMU_BUILD_DIR/tools/contact_sheet"
FRESH="$E2E_OUT/sprites.png"
COMMITTED="$POMU_SOURCE_DIR/docs/sprites.png"

tool_runs() { "$TOOL" "$FRESH"; }
same_bytes() { cmp -s "$FRESH" "$COMMITTED"; }
same_pixels() {  # the decoded pictures agree (says which when the bytes differ)
    [ "$(compare -metric AE "$FRESH" "$COMMITTED" null: 2>&1)" = "0" ]
}
decodes() { [ "$(identify -format '%m %w' "$FRESH" 2>/dev/null)" = "PNG 1428" ]; }
refuses_no_argument() { ! "$TOOL" >/dev/null 2>&1; }

check "the tool writes a sheet" tool_runs
check "the sheet decodes as a PNG" decodes
check "the committed sheet has the same pixels" same_pixels
check "the committed sheet has the same bytes" same_bytes
check "the tool wants an output path" refuses_no_argument
e2e_finish
