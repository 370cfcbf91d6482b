from emberly.cli import main

main()
