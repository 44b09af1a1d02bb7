# The README's folder table matches the tree.
add_test(NAME readme_layout COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/layout_check.sh
                                    ${PROJECT_SOURCE_DIR})
